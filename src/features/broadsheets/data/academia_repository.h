#pragma once

#include "features/broadsheets/domain/academia_calendar.h"
#include "features/reportcards/data/class_cards.h"
#include "quillora_domain/broadsheets/academia_scope.h"
#include "quillora_domain/broadsheets/broadsheet.h"
#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::broadsheets {

// The period of a results sheet: a sequence, a term or the year (whose term is the year's first).
struct AcademiaPeriod {
    tpl::ReportPeriod period = tpl::ReportPeriod::term;
    std::optional<QString> sequenceId;
    QString termId;
};

// A loaded results sheet with what prints it: the first card loaded (none without any), the letterhead of the
// first class's template (else the official default letterhead) and that template (else the default one).
struct BroadsheetResult {
    std::optional<reportcards::ReportCardDocument> card;
    std::shared_ptr<const tpl::LetterheadBlock> letterhead;
    Broadsheet sheet;
    tpl::ReportTemplate layout;
};

// The results screens' reads of the local database: the calendar to choose a period from, what the user may see,
// and the broadsheet of classes for a period, built from the report card documents of the report cards feature.
// Holds no state; every call is a one-shot read. Database and build errors rise to the caller.
class AcademiaRepository {
public:
    // The calendar of the school; `today` decides the proposed sequence. Empty while the local database is not
    // open.
    [[nodiscard]] QCoro::Task<AcademiaCalendar> calendar(QString schoolId, QDate today = QDate::currentDate()) const;
    // What the person (their `person` row, none when unknown) with these roles of the active school may see.
    // The empty scope while the local database is not open.
    [[nodiscard]] QCoro::Task<AcademiaScope> scope(
        std::optional<QString> personId, QStringList roles, QString schoolId) const;
    // The sheet of the classes in order, loaded one class after the other (`progress` is told how many are done);
    // only the subjects of `subjectFilter` when given. A failed class fails the whole.
    [[nodiscard]] QCoro::Task<BroadsheetResult> broadsheet(reportcards::CardSources sources, QStringList classIds,
        std::function<void(int)> progress, AcademiaPeriod period, QString schoolId, AcademiaScope scope,
        std::optional<QSet<QString>> subjectFilter) const;
};

// The letterhead of the results documents when a template has none: centred, with the official state header,
// address and motto.
[[nodiscard]] std::shared_ptr<const tpl::LetterheadBlock> defaultAcademiaLetterhead();

} // namespace quillora::broadsheets

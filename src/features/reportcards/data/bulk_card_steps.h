#pragma once

#include "core/localization/document_language.h"
#include "features/reportcards/data/report_repository.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillora::reportcards {

class ReportCardFiles;

// One workflow step over a class's cards: the rows in list order, the step's action and the statuses it moves,
// the statuses as last read (a pupil missing from them is "draft"), and who signs.
struct BulkRun {
    QList<ReportRow> rows;
    QString action;
    QStringList statuses;
    QHash<QString, QString> known;
    QString schoolId;
    QString termId;
    std::optional<QString> signerPersonId;
    // The language a released card is stored in, asked at the moment it is stored.
    std::function<l10n::DocumentLanguage()> language;
};

struct BulkOutcome {
    int updated = 0;
    int failed = 0; // released cards that could not be stored, left signed
};

// Moves every card of the run whose status the step takes, one after the other in list order. A release stores
// the card's file first and marks the card released only then (ReportCardFiles::store), so a card that cannot be
// stored stays signed as it was and is counted as failed while the run goes on. The class's documents are built
// afresh once for the run's stored cards. Any other failure ends the run
// there and rises; the cards already moved keep their new status.
QCoro::Task<BulkOutcome> runBulkStep(const ReportRepository& repository, const ReportCardFiles& files, BulkRun run);

} // namespace quillora::reportcards

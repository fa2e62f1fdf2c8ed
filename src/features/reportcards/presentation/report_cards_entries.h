#pragma once

#include "core/localization/document_language.h"
#include "features/reportcards/data/report_signatures.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::reportcards {

// The academics view of the report cards page: the class results summary of a school. The feature that draws
// the summary registers its maker at start-up; without one the view stays empty.
using AcademicsViewFactory = std::function<QWidget*(const QString& schoolId, QWidget* parent)>;
void registerAcademicsView(AcademicsViewFactory factory);
QWidget* makeAcademicsView(const QString& schoolId, QWidget* parent);

// What the class cards viewer is opened on.
struct ClassCardsRequest {
    QString schoolId;
    QString termId;
    QString subClassId;
    QString className;
    ReportPeriod period = ReportPeriod::term;
    std::optional<QString> sequenceId;
    QStringList roles;
    l10n::DocumentLanguage language;
};

// "Sequence cards", "Term cards" or "Annual cards" in the catalogue's language.
QString cardPeriodLabel(const l10n::AppLocalizations& texts, ReportPeriod period);

} // namespace quillora::reportcards

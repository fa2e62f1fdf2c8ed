#pragma once

#include "core/localization/document_language.h"
#include "features/reportcards/data/report_signatures.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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

// The page "View all cards" opens, pushed beside the side navigation. Until the class cards viewer takes its
// place it is a stand-in that names the class and the term it was opened on.
std::unique_ptr<QWidget> makeClassCardsViewer(const ClassCardsRequest& request);

} // namespace quillora::reportcards

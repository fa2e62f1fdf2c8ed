/*
 * Lays out one case from top to bottom in the constructor, helped by small functions that turn the
 * stored codes into a colour and a label. The card keeps no copy of the case beyond its id and has
 * no update path, so what it shows is settled when it is built. Which buttons exist follows from
 * the rights and the case at that moment. Clicks leave through the two callbacks of the owner, and
 * the card itself writes nothing.
 */
#include "features/discipline/presentation/case_card.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/status_badge.h"
#include "features/discipline/presentation/discipline_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

namespace {

// Codes other than the two heavy ones, "minor" and unknown ones alike, fall through to the neutral
// role, so a badge can be drawn for whatever is stored.
theme::ColorRole caseSeverityRole(const QString& severity)
{
    if (severity == u"severe"_s)
        return theme::ColorRole::error;
    if (severity == u"major"_s)
        return theme::ColorRole::warning;
    return theme::ColorRole::onSurfaceVariant;
}

// An unknown status comes back as its raw code, so its badge is not blank. The label is text read
// at call time and does not follow a later language change; the page builds new cards for that.
QString caseStatusLabel(const QString& status)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (status == u"reported"_s)
        return texts.disciplineStatusReported();
    if (status == u"sanctioned"_s)
        return texts.disciplineStatusSanctioned();
    if (status == u"dismissed"_s)
        return texts.disciplineStatusDismissed();
    return status;
}

theme::ColorRole caseStatusRole(const QString& status)
{
    if (status == u"reported"_s)
        return theme::ColorRole::primary;
    if (status == u"sanctioned"_s)
        return theme::ColorRole::error;
    return theme::ColorRole::onSurfaceVariant;
}

QLabel* caseText(const QString& text, theme::TextStyle style, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, style, parent);
    label->setObjectName(name);
    // Wrapping lets a long name or description grow downwards instead of forcing the card wider.
    label->setWordWrap(true);
    return label;
}

// The case must have a sanction, as it is dereferenced here without a test; the constructor calls
// this only after checking.
QWidget* sanctionBox(const DisciplinaryAction& action, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(u"disciplineSanctionBox"_s);
    box->setProperty("tonalCard", true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    QString text = sanctionLine(*action.sanction);
    // The separator is added only with a name behind it: "Sanction: Detention" alone, or
    // "Sanction: Detention  · " followed by the name.
    if (action.sanctionerName && !action.sanctionerName->isEmpty())
        text += u"  · "_s + *action.sanctionerName;
    layout->addWidget(caseText(text, theme::TextStyle::bodyMedium, u"disciplineSanctionText"_s, box));
    return box;
}

} // namespace

CaseCard::CaseCard(const DisciplinaryAction& action, DisciplineRights rights, Actions actions, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"disciplineCase"_s);
    setProperty("card", true);
    setProperty("caseId", action.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // The stretch of 1 gives the name the free width and pushes both badges to the right edge.
    top->addWidget(caseText(action.studentName, theme::TextStyle::titleMedium, u"disciplineCaseStudent"_s, this), 1);
    // The width test runs once, on the top-level window as it is now: 600 gives true, 599 false. A
    // later resize does not change this card.
    auto* severity = new widgets::StatusBadge(
        severityLabel(action.severity), caseSeverityRole(action.severity), window() && window()->width() >= 600, this);
    severity->setObjectName(u"disciplineCaseSeverity"_s);
    top->addWidget(severity, 0, Qt::AlignTop);
    auto* status = new widgets::StatusBadge(caseStatusLabel(action.status), caseStatusRole(action.status), true, this);
    status->setObjectName(u"disciplineCaseStatus"_s);
    top->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* meta = caseText(
        action.category + u" · "_s + action.occurredOn, theme::TextStyle::bodySmall, u"disciplineCaseMeta"_s, this);
    widgets::setTone(meta, widgets::Tone::muted);
    column->addWidget(meta);
    column->addWidget(caseText(action.description, theme::TextStyle::bodyMedium, u"disciplineCaseDescription"_s, this));
    if (action.sanction)
        column->addWidget(sanctionBox(action, this));

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* reporter = widgets::makeLabel(reportedByLine(action.reporterName), theme::TextStyle::bodySmall, this);
    reporter->setObjectName(u"disciplineCaseReporter"_s);
    widgets::setTone(reporter, widgets::Tone::muted);
    reporter->setWordWrap(true);
    bottom->addWidget(reporter, 1);
    if (rights.mayDismiss(action)) {
        auto* dismiss = widgets::makeButton(&widgets::UiTexts::disciplineDismiss, widgets::ButtonVariant::text, this);
        dismiss->setObjectName(u"disciplineDismiss"_s);
        // The callback is copied into the connection because `actions` ends with the constructor.
        // Calling an empty std::function throws, hence the test.
        connect(dismiss, &QPushButton::clicked, this, [run = actions.dismiss] {
            if (run)
                run();
        });
        bottom->addWidget(dismiss);
    }
    // Both buttons can stand side by side: leadership gets Dismiss and Sanction on an open "major"
    // case, but only Dismiss on an open "minor" one.
    if (rights.maySanction(action)) {
        auto* sanction
            = widgets::makeButton(&widgets::UiTexts::disciplineSanctionButton, widgets::ButtonVariant::filled, this);
        sanction->setObjectName(u"disciplineSanction"_s);
        connect(sanction, &QPushButton::clicked, this, [run = actions.sanction] {
            if (run)
                run();
        });
        bottom->addWidget(sanction);
    }
    column->addLayout(bottom);
}

} // namespace quillora::discipline

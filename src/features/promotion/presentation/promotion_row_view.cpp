/*
 * Builds the widgets for one pupil's proposal and for a class without any. The row view turns the
 * outcome into a label and colour, formats the average for the interface language, and asks
 * approval() for the control at its end. It holds no state beyond the pointer to its Approve
 * button: a press only runs the callback it was given, and a changed proposal needs a new view.
 */
#include "features/promotion/presentation/promotion_row_view.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/status_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::promotion {

namespace {

struct OutcomeLook {
    QString label;
    theme::ColorRole role;
};

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new outcome. Graduate leaves by break to the final return, which gives the function a result on
// every path.
OutcomeLook lookOf(PromotionOutcome outcome)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (outcome) {
    case PromotionOutcome::promote:
        return {texts.promotionOutcomePromote(), theme::ColorRole::primary};
    case PromotionOutcome::repeat:
        return {texts.promotionOutcomeRepeat(), theme::ColorRole::error};
    case PromotionOutcome::graduate:
        break;
    }
    return {texts.promotionOutcomeGraduate(), theme::ColorRole::tertiary};
}

// Picks the control in order: the approved mark, which is shown whatever the viewer's rights, then
// nothing for those who may not approve, then the button. `button` is written only in the last
// case, so the caller must have set it to null beforehand.
QWidget* approval(const PromotionRow& row, bool mayApprove, const std::function<void()>& onApprove,
    QPushButton** button, QWidget* parent)
{
    if (row.approved) {
        auto* done = new QWidget(parent);
        done->setObjectName(u"promotionApproved"_s);
        auto* line = new QHBoxLayout(done);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new widgets::IconView(u"check_circle"_s, 16, theme::ColorRole::primary, done));
        auto* label = widgets::makeLabel(&widgets::UiTexts::promotionApproved, theme::TextStyle::labelLarge, done);
        widgets::setTone(label, widgets::Tone::primary);
        line->addWidget(label);
        return done;
    }
    if (!mayApprove)
        return nullptr;
    auto* approve = widgets::makeButton(&widgets::UiTexts::promotionApprove, widgets::ButtonVariant::text, parent);
    approve->setObjectName(u"promotionApprove"_s);
    // Captures a copy of the callback, because the reference parameter is gone by the time of a
    // click.
    QObject::connect(approve, &QPushButton::clicked, approve, [onApprove] { onApprove(); });
    *button = approve;
    return approve;
}

} // namespace

// An average of 12.5 gives "12,50" in French and "12.50" in any other interface language; 9.996 is
// rounded to "10.00".
QString averageText(double average)
{
    const QLocale locale(widgets::uiTexts().localeName() == u"fr" ? QLocale::French : QLocale::English);
    return locale.toString(average, 'f', 2);
}

// Creates the same widgets for both widths and then arranges them in one of two ways. The width is
// fixed at construction, so crossing the narrow limit takes a new view.
PromotionRowView::PromotionRowView(
    const PromotionRow& row, bool mayApprove, bool narrow, std::function<void()> onApprove, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"promotionRow"_s);
    setProperty("studentId", row.studentId);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const OutcomeLook look = lookOf(row.outcome);
    auto* chip = new widgets::StatusBadge(look.label, look.role, false, this);
    chip->setObjectName(u"promotionOutcome"_s);
    auto* name
        = widgets::makeLabel(row.name, narrow ? theme::TextStyle::titleSmall : theme::TextStyle::bodyLarge, this);
    name->setObjectName(u"promotionName"_s);
    name->setWordWrap(true);
    auto* average
        = widgets::makeLabel(texts.promotionAverageLine(averageText(row.average)), theme::TextStyle::bodyMedium, this);
    average->setObjectName(u"promotionAverage"_s);
    widgets::setTone(average, widgets::Tone::muted);
    // Null when there is nothing to show, so both arrangements test it before adding it.
    QWidget* control = approval(row, mayApprove, onApprove, &m_approve, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    auto* end = new QHBoxLayout;
    end->setSpacing(12);
    if (narrow) {
        column->addWidget(name);
        column->addWidget(average);
        end->addWidget(chip);
        end->addStretch(1);
        if (control)
            end->addWidget(control);
        column->addLayout(end);
        return;
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(name);
    text->addWidget(average);
    // The stretch gives the spare width to the name and average, which pushes the chip and the
    // approval to the end.
    end->addLayout(text, 1);
    end->addWidget(chip, 0, Qt::AlignVCenter);
    if (control)
        end->addWidget(control, 0, Qt::AlignVCenter);
    column->addLayout(end);
}

// A fixed message with no data of its own; the "card" property is the same one the list's frame
// carries.
PromotionEmptyState::PromotionEmptyState(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"promotionEmpty"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(8);
    column->addWidget(
        new widgets::IconView(u"badge"_s, 40, theme::ColorRole::onSurfaceVariant, this), 0, Qt::AlignHCenter);
    auto* title = widgets::makeLabel(&widgets::UiTexts::promotionEmptyTitle, theme::TextStyle::titleMedium, this);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* message = widgets::makeLabel(&widgets::UiTexts::promotionEmptyMessage, theme::TextStyle::bodyMedium, this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    widgets::setTone(message, widgets::Tone::muted);
    column->addWidget(message);
}

} // namespace quillora::promotion

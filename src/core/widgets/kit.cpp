/*
 * Creates buttons, labels and dividers and marks them with dynamic properties such as variant,
 * tone and bold for the theme's style sheet. The setters of these three end in repolish(), because
 * Qt does not re-evaluate property selectors on its own when a property changes. A button's icon
 * is coloured from the stored variant, so the variant has to be set before the icon.
 */
#include "core/widgets/kit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

QPushButton* makeButton(const ShownText& text, ButtonVariant variant, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    showText(button, text);
    setButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setButtonVariant(QAbstractButton* button, ButtonVariant variant)
{
    // Indexed by the enumerator's value, so the order must match ButtonVariant: destructive is 3
    // and picks the fourth name.
    static const QString names[] = {u"filled"_s, u"outlined"_s, u"text"_s, u"destructive"_s};
    button->setProperty("variant", names[int(variant)]);
    repolish(button);
}

void setButtonIcon(QAbstractButton* button, const QString& name)
{
    const QString variant = button->property("variant").toString();
    const auto* push = qobject_cast<QPushButton*>(button);
    theme::ColorRole role = theme::ColorRole::onPrimary;
    // Flatness is tested before the variant, so a flat outlined button takes onSurface, not
    // primary.
    if (push && push->isFlat())
        role = theme::ColorRole::onSurface;
    else if (variant == u"outlined" || variant == u"text")
        role = theme::ColorRole::primary;
    else if (variant == u"destructive")
        role = theme::ColorRole::onError;
    else if (variant == u"tonal")
        role = theme::ColorRole::onSecondaryContainer;
    button->setIcon(theme::Icon::icon(name, role));
}

QLabel* makeLabel(const ShownText& text, theme::TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    showText(label, text);
    theme::setTextStyle(label, style);
    return label;
}

void setTone(QWidget* widget, Tone tone)
{
    // In the order of Tone; a new enumerator needs its name at the same index.
    static const QString names[] = {QString(), u"muted"_s, u"error"_s, u"primary"_s, u"onInverse"_s, u"onError"_s};
    widget->setProperty("tone", names[int(tone)]);
    repolish(widget);
}

void setBold(QWidget* widget)
{
    widget->setProperty("bold", true);
    QFont font = widget->font();
    font.setWeight(QFont::Bold);
    widget->setFont(font);
    repolish(widget);
}

QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

void repolish(QWidget* widget)
{
    // A widget not polished yet reads its properties when Qt first polishes it, normally on
    // showing, so nothing has to be redone.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace quillora::widgets

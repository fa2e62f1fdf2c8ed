#pragma once

#include "core/theme/icon.h"
#include "core/theme/typography.h"
#include "core/widgets/shown_text.h"

#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// Small makers for the controls every screen uses, styled through the theme's style sheet.
namespace quillora::widgets {

enum class ButtonVariant { filled, outlined, text, destructive };

// The text is shown again in each new interface language when it is a message (see ShownText).
QPushButton* makeButton(
    const ShownText& text, ButtonVariant variant = ButtonVariant::filled, QWidget* parent = nullptr);
void setButtonVariant(QAbstractButton* button, ButtonVariant variant);
// An icon of the icon font leading a button's text, in the colour of that text for the button's variant (the
// text on a filled button, the accent on an outlined or text one), in either theme.
void setButtonIcon(QAbstractButton* button, const QString& name);
QLabel* makeLabel(const ShownText& text, theme::TextStyle style, QWidget* parent = nullptr);
// The colour of a text beside its style: secondary, error or accent; on the inverse surface of a snack bar,
// or on the error colour.
enum class Tone { normal, muted, error, primary, onInverse, onError };
void setTone(QWidget* widget, Tone tone);
// Weight 700 whatever the text style's weight.
void setBold(QWidget* widget);

// A horizontal line in the outline colour.
QFrame* makeDivider(QWidget* parent = nullptr);

// Re-reads the style sheet after a styling property changed.
void repolish(QWidget* widget);

} // namespace quillora::widgets

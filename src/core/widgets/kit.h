#pragma once

#include "core/theme/icon.h"
#include "core/theme/typography.h"

#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// Small makers for the controls every screen uses, styled through the theme's style sheet.
namespace quillora::widgets {

enum class ButtonVariant { filled, outlined, text, destructive };

QPushButton* makeButton(const QString& text, ButtonVariant variant = ButtonVariant::filled, QWidget* parent = nullptr);
void setButtonVariant(QAbstractButton* button, ButtonVariant variant);
QLabel* makeLabel(const QString& text, theme::TextStyle style, QWidget* parent = nullptr);
// The colour of a text beside its style: secondary, error or accent.
enum class Tone { normal, muted, error, primary };
void setTone(QWidget* widget, Tone tone);
// Weight 700 whatever the text style's weight.
void setBold(QWidget* widget);

// A horizontal line in the outline colour.
QFrame* makeDivider(QWidget* parent = nullptr);

// Re-reads the style sheet after a styling property changed.
void repolish(QWidget* widget);

} // namespace quillora::widgets

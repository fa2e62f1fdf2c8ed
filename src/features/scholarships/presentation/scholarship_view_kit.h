#pragma once

#include "core/theme/icon.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/shown_text.h"

#include <QString>

#include <exception>

class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace quillora::scholarships {

// The pieces the scholarships screens share.

// A centred turning arc, for a list that loads.
QWidget* scholarshipSpinner(QWidget* parent);
// A centred wrapping text (an empty list, an error's text).
QLabel* scholarshipNotice(const widgets::ShownText& text, QWidget* parent);
// Fills `host` with a scrolling column at most `maxWidth` wide with 24 of margin all round; its layout.
QVBoxLayout* scholarshipColumn(QWidget* host, int maxWidth = 760);
// Deletes every widget and nested layout of `layout`.
void clearScholarshipLayout(QLayout* layout);
// A small rounded label with a leading icon.
QWidget* scholarshipIconChip(
    const QString& icon, theme::Icon::Color colour, const widgets::ShownText& text, QWidget* parent);
// The card of an organisation that cannot publish yet: an hourglass, a title and a text.
QWidget* scholarshipAwaitingCard(widgets::Message title, widgets::Message body, QWidget* parent);
// The failure of a step the user took (apply, recommend, a review), told at the bottom of the window.
void tellStepFailed(QWidget* context, std::exception_ptr error);
// The failure's short text in the interface language.
QString scholarshipFailureText(std::exception_ptr error);

} // namespace quillora::scholarships

#pragma once

#include "core/widgets/interface_texts.h"

#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// How a screen shows its texts from the catalogue and shows them again in a new interface language: each text is
// set from its message, and set again from the same message when the language changes, for as long as its widget
// lives. There is no other way back from a shown text to its message.
namespace quillora::widgets {

// A plain message of the catalogue: `&UiTexts::commonSave`.
using Message = QString (UiTexts::*)() const;

// Runs `apply` now and again after each change of the interface language, while `owner` lives. A second call for
// the same owner and `role` (a name such as "text", "placeholder") replaces the first; without a role each call
// adds one more.
void followLanguage(QObject* owner, std::function<void()> apply, const char* role = nullptr);

namespace detail {
// Sets a text now and again after each change of language while the widget shows what was set last: a widget
// that has been given another text since (a name, a count) keeps it.
void followText(QObject* widget, const char* role, std::function<QString()> text,
    std::function<QString(QObject*)> shown, std::function<void(QObject*, const QString&)> set);
// Runs every follower, once the interface catalogue is the new one (setUiTexts).
void applyLanguageFollowers();
} // namespace detail

// The text of a label, button or any widget with setText/text, from `text` (a message, or a function giving the
// text in the interface language), set now and in each new language.
template <typename W> void bindText(W* widget, std::function<QString()> text)
{
    detail::followText(
        widget, "text", std::move(text), [](QObject* object) { return static_cast<W*>(object)->text(); },
        [](QObject* object, const QString& shown) { static_cast<W*>(object)->setText(shown); });
}
template <typename W> void bindText(W* widget, Message message)
{
    bindText(widget, std::function<QString()>([message] { return (uiTexts().*message)(); }));
}

// A field's placeholder, the same way.
template <typename W> void bindPlaceholder(W* field, Message message)
{
    detail::followText(
        field, "placeholder", [message] { return (uiTexts().*message)(); },
        [](QObject* object) { return static_cast<W*>(object)->placeholderText(); },
        [](QObject* object, const QString& shown) { static_cast<W*>(object)->setPlaceholderText(shown); });
}

// A widget's tooltip, the same way.
void bindToolTip(QWidget* widget, Message message);

} // namespace quillora::widgets

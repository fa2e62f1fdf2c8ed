#pragma once

#include "core/widgets/language_follow.h"

#include <QString>

#include <concepts>
#include <functional>

namespace quillora::widgets {

// A text a kit widget is given to show: a message of the catalogue (`&UiTexts::commonSave`) or a text made from
// messages, which the widget shows again in each new interface language, or a fixed text (a name, a figure),
// shown as it is.
class ShownText {
public:
    ShownText() = default;
    ShownText(QString fixed)
        : m_fixed(std::move(fixed))
    {
    }
    ShownText(Message message)
        : m_compose([message] { return (uiTexts().*message)(); })
    {
    }
    template <typename F>
    requires std::invocable<F> && std::convertible_to<std::invoke_result_t<F>, QString> ShownText(F compose)
        : m_compose(std::move(compose))
    {
    }

    // The text in the interface language of now.
    QString text() const { return m_compose ? m_compose() : m_fixed; }
    // Whether it reads otherwise in another language.
    bool follows() const { return bool(m_compose); }
    // How to make it again, for bindText.
    std::function<QString()> composer() const
    {
        return m_compose ? m_compose : std::function<QString()>([fixed = m_fixed] { return fixed; });
    }

private:
    QString m_fixed;
    std::function<QString()> m_compose;
};

// Shows `text` through the widget's setText: once when fixed, and again in each new language when it follows.
template <typename W> void showText(W* widget, const ShownText& text)
{
    if (text.follows())
        bindText(widget, text.composer());
    else
        widget->setText(text.text());
}

} // namespace quillora::widgets

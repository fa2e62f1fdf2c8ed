/*
 * Builds an outlined print button that runs the given action on a click, labelled with the
 * interface's own text unless a label is passed.
 */
#include "core/print/print_list_button.h"

#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

using namespace Qt::StringLiterals;

namespace quillora::print {

PrintListButton::PrintListButton(std::function<void()> action, std::optional<QString> label, QWidget* parent)
    : QPushButton(label ? *label : widgets::uiTexts().printList(), parent)
{
    setObjectName(u"printListButton"_s);
    widgets::setButtonVariant(this, widgets::ButtonVariant::outlined);
    setIcon(theme::Icon::icon(u"print"_s, theme::ColorRole::primary));
    setIconSize(QSize(18, 18));
    // Tested before the action is moved into the connection below; without an action the button
    // stays disabled.
    setEnabled(bool(action));
    if (action)
        connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

} // namespace quillora::print

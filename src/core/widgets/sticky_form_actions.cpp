/*
 * Holds one full-width button that runs a callback when pressed. setBusy() disables the button and
 * swaps its icon for a spinner, then restores both from the stored icon name when the work is
 * over. The caller has to end the busy state itself, as pressing the button does not change it.
 */
#include "core/widgets/sticky_form_actions.h"

#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

StickyFormActions::StickyFormActions(ShownText label, std::function<void()> onPressed, QString icon, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
{
    setObjectName(u"stickyFormActions"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    m_button = makeButton(label, ButtonVariant::filled, this);
    m_button->setObjectName(u"stickyFormActionsButton"_s);
    m_button->setFixedHeight(52);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setIcon(theme::Icon::icon(m_icon, theme::ColorRole::onPrimary));
    m_button->setIconSize(QSize(18, 18));
    layout->addWidget(m_button);
    // The busy flag is checked here as well as through the disabled button, and an empty callback
    // makes a press do nothing.
    connect(m_button, &QPushButton::clicked, this, [this, onPressed = std::move(onPressed)] {
        if (!m_busy && onPressed)
            onPressed();
    });
}

void StickyFormActions::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setIcon(busy ? ProgressSpinner::icon(2, theme::ColorRole::onSurface, m_button)
                           : theme::Icon::icon(m_icon, theme::ColorRole::onPrimary));
}

} // namespace quillora::widgets

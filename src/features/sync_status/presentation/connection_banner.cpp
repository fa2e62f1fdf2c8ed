#include "features/sync_status/presentation/connection_banner.h"

#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

ConnectionBanner::ConnectionBanner(QWidget* parent)
    : Strip(u"connection_banner"_s, std::chrono::milliseconds(180), parent)
{
    state::watch(this, connectionStatusProvider, [this](const state::AsyncValue<ConnectionStatus>& status) {
        m_status = status.hasValue() ? std::optional(status.value()) : std::nullopt;
        refresh();
    });
}

void ConnectionBanner::refresh()
{
    const SyncState state = m_status ? m_status->state : SyncState::synced;
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (state == SyncState::offline) {
        showStrip(u"cloud_off"_s, texts.connectionOfflineWorking(), theme::ColorRole::tertiaryContainer,
            theme::ColorRole::onTertiaryContainer);
    } else if (state == SyncState::connecting) {
        showStrip(u"sync"_s, texts.connectionConnecting(), theme::ColorRole::surfaceContainerHighest,
            theme::ColorRole::onTertiaryContainer);
    } else {
        hideStrip();
    }
}

void ConnectionBanner::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    Strip::changeEvent(event);
}

} // namespace quillora::sync_status

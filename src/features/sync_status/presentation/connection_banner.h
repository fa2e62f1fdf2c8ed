#pragma once

#include "features/sync_status/presentation/connection_status.h"
#include "features/sync_status/presentation/strip.h"

namespace quillora::sync_status {

// A strip while the sync connection is offline ("Offline. You can keep working; …") or reconnecting
// ("Reconnecting"); nothing while in step or syncing, and before the first status arrives.
class ConnectionBanner : public Strip {
    Q_OBJECT
public:
    explicit ConnectionBanner(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    std::optional<ConnectionStatus> m_status;
};

} // namespace quillora::sync_status

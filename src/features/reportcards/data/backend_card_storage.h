#pragma once

#include "features/reportcards/data/report_card_files.h"

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::reportcards {

// The backend's "report-cards" bucket: files stored as PDF, replacing what was at the path.
class BackendCardStorage final : public CardFileStorage {
public:
    explicit BackendCardStorage(std::shared_ptr<session::BackendClient> client);

    QCoro::Task<> upload(QString path, QByteArray pdf) const override;
    QCoro::Task<QByteArray> download(QString path) const override;

private:
    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::reportcards

#pragma once

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "features/legal/data/legal_repository.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace legal_test {

using namespace Qt::StringLiterals;

// A client of `config` with its own in-memory session, not refreshing by itself.
inline std::shared_ptr<quillora::session::BackendClient> clientOf(const quillora::session::BackendConfig& config)
{
    auto client = std::make_shared<quillora::session::BackendClient>(config,
        std::make_shared<quillora::session::InMemorySessionStore>(),
        quillora::session::AuthOptions {.autoRefreshToken = false});
    quillora::async::runTask(client->initialize());
    return client;
}

// The repository over `client`.
inline std::shared_ptr<const quillora::legal::LegalRepository> repositoryOf(
    std::shared_ptr<quillora::session::BackendClient> client)
{
    return std::make_shared<const quillora::legal::LegalRepository>([client] { return client; });
}

// The three documents' codes in order, from a list.
inline QStringList codesOf(const QList<quillora::legal::LegalDocument>& documents)
{
    QStringList codes;
    for (const auto& document : documents)
        codes.append(quillora::legal::legalDocumentCode(document.kind));
    return codes;
}

} // namespace legal_test

#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/legal/domain/legal_document.h"

#include <QHash>
#include <QJsonArray>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::legal {

// The signed-in user's acceptances of the legal documents, kept on the backend in `legal_consent` (one row per
// user, document and version; not synchronised to this device).
class LegalRepository {
public:
    // The backend client, taken afresh at each call.
    using ClientSource = std::function<std::shared_ptr<session::BackendClient>()>;

    explicit LegalRepository(ClientSource client);

    // Records the signed-in user's acceptance of each document in one upsert; nothing without a user or
    // documents. Refusals of the backend rise.
    QCoro::Task<> accept(QList<LegalDocument> documents) const;
    // Document code to accepted version; when a document has several rows the last one of the answer wins.
    QCoro::Task<QHash<QString, QString>> acceptedVersions() const;
    // The current documents (English list, in kind order) whose current version the user has not accepted;
    // empty without a session.
    QCoro::Task<QList<LegalDocument>> outstanding() const;

    // The rows `accept` sends for a user.
    static QJsonArray consentRows(const QString& userId, const QList<LegalDocument>& documents);
    // The documents among `current` whose version differs from the accepted one (or that were never accepted),
    // each carrying the version accepted before (none for a first acceptance).
    static QList<LegalDocument> outstandingAmong(
        const QList<LegalDocument>& current, const QHash<QString, QString>& accepted);

private:
    ClientSource m_client;
};

// The conflict target of the upsert: one row per user, document and version.
inline constexpr auto legalConsentConflictTarget = "auth_user_id,document,version";

extern const state::Provider<std::shared_ptr<const LegalRepository>> legalRepositoryProvider;

// The three documents in the interface language; follows a change of language.
extern const state::Provider<QList<LegalDocument>> legalDocumentsProvider;

// The documents still to accept; an empty list when they cannot be read (no connection, a refusal), so that
// the home shell opens offline. Disposed with its last watcher, so the next user's acceptances are read afresh.
extern const state::Provider<state::AsyncValue<QList<LegalDocument>>> outstandingConsentProvider;

} // namespace quillora::legal

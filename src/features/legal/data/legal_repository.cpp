/*
 * Works out which legal documents the signed-in user still has to accept, and records acceptances.
 * outstanding() reads the accepted versions from the consent table and compares them with the
 * current documents, while accept() writes rows to the same table. The providers at the end create
 * the repository and expose the outstanding list, which is read again when the signed-in user
 * changes.
 */
#include "features/legal/data/legal_repository.h"

#include "core/localization/language_providers.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"

#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::legal {

namespace {

const QString consentTable = u"legal_consent"_s;

// An exception of any kind becomes an empty list, the same result as when everything is accepted.
// The shared pointer is taken by value so that the repository lives until the read ends.
QCoro::Task<QList<LegalDocument>> outstandingOrNone(std::shared_ptr<const LegalRepository> repository)
{
    try {
        QCoro::Task<QList<LegalDocument>> reading = repository->outstanding();
        co_return co_await std::move(reading);
    } catch (...) {
        co_return QList<LegalDocument>();
    }
}

} // namespace

LegalRepository::LegalRepository(ClientSource client)
    : m_client(std::move(client))
{
}

QJsonArray LegalRepository::consentRows(const QString& userId, const QList<LegalDocument>& documents)
{
    QJsonArray rows;
    for (const LegalDocument& document : documents)
        rows.append(QJsonObject {{u"auth_user_id"_s, userId}, {u"document"_s, legalDocumentCode(document.kind)},
            {u"version"_s, document.version}, {u"platform"_s, u"Desktop"_s}});
    return rows;
}

// Versions are compared for equality, not order. With current version 2, an accepted 2 drops the
// document, an accepted 1 keeps it with acceptedVersion 1, and a document never accepted is kept
// with an empty acceptedVersion.
QList<LegalDocument> LegalRepository::outstandingAmong(
    const QList<LegalDocument>& current, const QHash<QString, QString>& accepted)
{
    QList<LegalDocument> result;
    for (const LegalDocument& document : current) {
        const auto found = accepted.constFind(legalDocumentCode(document.kind));
        if (found != accepted.cend() && *found == document.version)
            continue;
        result.append(document);
        result.last().acceptedVersion = found == accepted.cend() ? QString() : *found;
    }
    return result;
}

QCoro::Task<> LegalRepository::accept(QList<LegalDocument> documents) const
{
    const std::shared_ptr<session::BackendClient> client = m_client();
    const std::optional<session::User> user = client->auth().currentUser();
    // Without a user or documents no request is sent, and the caller gets no error.
    if (!user || documents.isEmpty())
        co_return;
    session::UpsertOptions options;
    // A row that matches on the conflict target is updated, so accepting a newer version or
    // repeating an acceptance doesn't fail as a duplicate.
    options.onConflict = QString::fromLatin1(legalConsentConflictTarget);
    session::TableQuery query = client->from(consentTable);
    query.upsert(consentRows(user->id, documents), options);
    co_await query.execute();
}

QCoro::Task<QHash<QString, QString>> LegalRepository::acceptedVersions() const
{
    const std::shared_ptr<session::BackendClient> client = m_client();
    const std::optional<session::User> user = client->auth().currentUser();
    QHash<QString, QString> accepted;
    if (!user)
        co_return accepted;
    session::TableQuery query = client->from(consentTable);
    query.select(u"document, version"_s).eq(u"auth_user_id"_s, user->id);
    const QJsonArray rows = co_await query.rows();
    for (const QJsonValue& row : rows)
        accepted.insert(row[u"document"_s].toString(), row[u"version"_s].toString());
    co_return accepted;
}

QCoro::Task<QList<LegalDocument>> LegalRepository::outstanding() const
{
    const std::shared_ptr<session::BackendClient> client = m_client();
    // Without this check a signed-out user would get an empty set of accepted versions, and so
    // every document as outstanding.
    if (!client->auth().currentSession())
        co_return QList<LegalDocument>();
    const QHash<QString, QString> accepted = co_await acceptedVersions();
    co_return outstandingAmong(englishLegalDocuments(), accepted);
}

const state::Provider<std::shared_ptr<const LegalRepository>> legalRepositoryProvider = state::provider(
    [](state::Ref& ref) -> std::shared_ptr<const LegalRepository> {
        state::ProviderScope* scope = &ref.scope();
        // The client is looked up on each call, not stored, so the repository uses the one the
        // scope gives at that moment. The scope is held as a plain pointer and has to outlive
        // those calls.
        return std::make_shared<const LegalRepository>([scope] { return scope->read(session::backendClientProvider); });
    });

const state::Provider<QList<LegalDocument>> legalDocumentsProvider
    = state::provider([](state::Ref& ref) { return legalDocuments(ref.watch(l10n::uiLanguageProvider)); });

namespace {

// The signed-in user's id, empty for none.
QString userIdOf(session::BackendClient& client)
{
    const std::optional<session::User> user = client.auth().currentUser();
    return user ? user->id : QString();
}

} // namespace

const state::Provider<state::AsyncValue<QList<LegalDocument>>> outstandingConsentProvider
    = state::provider([](state::Ref& ref) {
          // Read again for every user: after a sign-out the next user of the device has accepted nothing yet.
          std::shared_ptr<session::BackendClient> client;
          try {
              client = ref.read(session::backendClientProvider);
          } catch (const std::logic_error&) {
              // No client in this scope: nobody signs in, and the list is empty.
          }
          if (client) {
              const QString readFor = userIdOf(*client);
              // The listener holds the client weakly, so that it doesn't keep alive the client it
              // listens to.
              const std::weak_ptr<session::BackendClient> weak = client;
              auto heard = std::make_shared<session::AuthSubscription>(
                  client->auth().onAuthStateChange(&client->auth(), [ref, readFor, weak](const session::AuthState&) {
                      const std::shared_ptr<session::BackendClient> now = weak.lock();
                      // Auth events that leave the user the same are ignored; only a different id,
                      // or a change to or from none, causes a new read.
                      if (now && userIdOf(*now) != readFor)
                          ref.invalidateSelf();
                  }));
              ref.onDispose([heard] { heard->cancel(); });
          }
          // Without a client the repository's own lookup throws inside the task, and
          // outstandingOrNone turns that into the empty list.
          return ref.task(outstandingOrNone(ref.read(legalRepositoryProvider)));
      });

} // namespace quillora::legal

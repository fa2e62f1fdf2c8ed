/*
 * Signs a separate client in to the test's server and, through it, reads a pupil's card or stores
 * a signature profile. Signing in comes first, since its client is handed to the other two
 * coroutines and saving needs that client's current user. A missing card comes back as an empty
 * object, whereas a missing signer or pupil throws.
 */
#include "server_accounts.h"

#include "core/session/backend_client.h"
#include "core/session/session_store.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::testing {

// Parameters taken by value live in the coroutine's frame, so a caller's temporaries may end while
// it is suspended.
QCoro::Task<std::shared_ptr<session::BackendClient>> signedIn(QString url, QString key, testing::DemoAccount account)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto initializing = client->initialize();
    co_await initializing;
    auto signingIn = client->auth().signInWithPassword(account.email, account.password);
    co_await signingIn;
    co_return client;
}

QCoro::Task<QJsonObject> cardAsSeenBy(std::shared_ptr<session::BackendClient> client, QString studentId)
{
    auto reading = client->from(u"report_card"_s).select(u"status,pdf_path"_s).eq(u"student_id"_s, studentId).rows();
    const QJsonArray rows = co_await reading;
    // For an empty object the status reads as an empty string, so a caller polling for a status
    // simply tries again.
    co_return rows.isEmpty() ? QJsonObject() : rows.at(0).toObject();
}

QCoro::Task<> saveOwnSignature(std::shared_ptr<session::BackendClient> client, QString studentId, QString name)
{
    const std::optional<session::User> user = client->auth().currentUser();
    if (!user)
        throw std::runtime_error("the signer is not signed in");
    auto findingPupil = client->from(u"student"_s).select(u"school_id"_s).eq(u"id"_s, studentId).rows();
    const QJsonArray pupil = co_await findingPupil;
    // The profile refers to the person's row, not to the sign-in user, so the user's id is first
    // translated into a person id.
    auto findingPerson = client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, user->id).rows();
    const QJsonArray person = co_await findingPerson;
    // Both results are indexed at 0 below, so each needs at least one row.
    if (pupil.isEmpty() || person.isEmpty())
        throw std::runtime_error("the signer's person or the pupil is not known");
    auto saving = client->from(u"signature_profile"_s)
                      .insert(QJsonObject {{u"school_id"_s, pupil.at(0)[u"school_id"]},
                          {u"person_id"_s, person.at(0)[u"id"]}, {u"full_name"_s, name}})
                      .execute();
    co_await saving;
}

} // namespace quillora::testing

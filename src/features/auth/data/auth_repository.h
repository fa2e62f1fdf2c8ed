#pragma once

#include "core/session/auth_client.h"
#include "core/session/auth_types.h"
#include "features/auth/domain/school_membership.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace quillora::auth {

// Every read and write that signing in needs: the auth client's session, user and events, the user's memberships
// and platform role, the registration completion and the audit row. It keeps no state of its own: each operation
// reads the session current when it runs. BackendAuthRepository is the one over the backend; tests put a fake
// in its place.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // Password sign-in; the auth client's exception rises on failure. On success the auth client keeps the
    // session and raises the signed-in event.
    virtual QCoro::Task<> signIn(QString email, QString password) = 0;
    // Sign-up with "full_name" (trimmed) and `extraMetadata` as the user's metadata: true when it signed the user
    // in at once, false when the address must be confirmed first. Throws an auth exception with the message
    // "email_in_use" when the address already has an account.
    virtual QCoro::Task<bool> signUp(QJsonObject extraMetadata, QString email, QString fullName, QString password) = 0;
    // Ends this device's session.
    virtual QCoro::Task<> signOut() = 0;
    // The second step of a sign-in: checks the authenticator code against the factor; on success the session
    // reaches aal2 and the auth client raises the challenge-verified event. A wrong or expired code throws.
    virtual QCoro::Task<> verifySecondFactor(QString factorId, QString code);

    // The current user's memberships, from the backend or, when it has no person row or cannot be reached, from
    // the local database. Never throws.
    virtual QCoro::Task<QList<SchoolMembership>> loadMemberships() = 0;
    // The current user's platform role, or none. Never throws.
    virtual QCoro::Task<std::optional<QString>> loadPlatformRole() = 0;
    // Asks the product's service to finish the registration the sign-up left pending: its JSON object, or none
    // when it failed. Never throws.
    virtual QCoro::Task<std::optional<QJsonObject>> completeRegistration() = 0;
    // Writes the sign-in row of the audit log for the current user. Never throws.
    virtual QCoro::Task<> recordAudit(std::optional<QString> schoolId) = 0;

    virtual std::optional<session::User> currentUser() const = 0;
    virtual std::optional<session::Session> currentSession() const = 0;
    // Listens to the auth events; a new listener is handed the latest event soon after. Calls stop with the
    // subscription or with `context`.
    virtual session::AuthSubscription authStateChanges(QObject* context,
        std::function<void(const session::AuthState&)> onEvent,
        std::function<void(const session::AuthException&)> onError)
        = 0;

    // True when the current user's metadata holds a value under "account_kind".
    bool hasRegistrationIntent() const;
    // The verified authenticator factor whose code the current session still lacks: the session is below aal2
    // while the user has a verified factor. None otherwise.
    std::optional<QString> pendingSecondFactor() const;
};

// The "account_kind" text of a user's metadata, or none.
std::optional<QString> accountKindOf(const session::User& user);

} // namespace quillora::auth

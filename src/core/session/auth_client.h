#pragma once

#include "core/session/auth_types.h"
#include "core/session/backend_config.h"
#include "core/session/backend_error.h"
#include "core/session/query_string.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace quillora::session {

class AuthClient;
class HttpTransport;
class SessionStore;
struct HttpRequest;

struct AuthOptions {
    // Refresh in the background: every tick, a session that expires within the margin is refreshed.
    bool autoRefreshToken = true;
    std::chrono::milliseconds refreshTick {10000};
    std::chrono::seconds expiryMargin {30};
    // Seconds since the epoch; the system clock when empty.
    std::function<qint64()> clock;
    // The secure-storage key of the session.
    QString storageKey = QStringLiteral("quillora.backend.session");
};

// A listener of the auth stream; it stops listening when destroyed or cancelled, or with its context.
class [[nodiscard]] AuthSubscription {
public:
    AuthSubscription() = default;
    AuthSubscription(AuthSubscription&& other) noexcept;
    AuthSubscription& operator=(AuthSubscription&& other) noexcept;
    ~AuthSubscription() { cancel(); }

    void cancel();

private:
    friend class AuthClient;
    QMetaObject::Connection m_events;
    QMetaObject::Connection m_errors;
    std::shared_ptr<bool> m_active;
};

enum class SignOutScope { local, global, others };

// The second-factor calls of the signed-in user.
class AuthMfa {
public:
    explicit AuthMfa(AuthClient& auth)
        : m_auth(auth)
    {
    }

    // A new, unverified authenticator factor. Fails with "mfa_factor_name_conflict" when the user
    // already has a factor of that name.
    QCoro::Task<EnrolledFactor> enroll(QString friendlyName, QString issuer = {});
    QCoro::Task<FactorChallenge> challenge(QString factorId);
    // Verifies a code; the session moves to "aal2" and mfaChallengeVerified is raised.
    QCoro::Task<Session> verify(QString factorId, QString challengeId, QString code);
    QCoro::Task<Session> challengeAndVerify(QString factorId, QString code);
    // Removes the factor; answers its id.
    QCoro::Task<QString> unenroll(QString factorId);
    // Every factor of the user, read fresh from the auth service.
    QCoro::Task<FactorList> listFactors();
    AssuranceLevel assuranceLevel() const;

private:
    AuthClient& m_auth;
};

// The auth service of the backend: sessions, the signed-in user and the auth event stream.
//
// The session is kept in the session store and restored by initialize(), which raises initialSession;
// a restored session that has (nearly) expired is then refreshed in the background. While signed in,
// a tick refreshes the session when it expires within the margin; only network failures and server
// faults are retried, within one tick, and are reported on the stream as retryable errors; a refused
// refresh drops the session and raises signedOut.
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(BackendConfig config, HttpTransport* transport, std::shared_ptr<SessionStore> store,
        AuthOptions options = {}, QObject* parent = nullptr);
    ~AuthClient() override;

    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;

    // Sign-up with user metadata (`data`). Answers a session when the account needs no confirmation
    // (and raises signedIn), else only the user, whose identities are empty when the address is taken.
    QCoro::Task<AuthResponse> signUp(QString email, QString password, QJsonObject data = {}, QString redirectTo = {});
    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    QCoro::Task<AuthResponse> refreshSession();
    // Drops this device's session and raises signedOut before telling the server.
    QCoro::Task<> signOut(SignOutScope scope = SignOutScope::local);
    QCoro::Task<User> getUser();
    QCoro::Task<User> updateUser(UserAttributes attributes);
    QCoro::Task<> resetPasswordForEmail(QString email, QString redirectTo = {});
    QCoro::Task<AuthResponse> verifyOtp(OtpType type, QString email, QString token);
    QCoro::Task<AuthResponse> verifyOtpTokenHash(OtpType type, QString tokenHash);
    // Finishes an e-mail link of the PKCE flow (sign-up confirmation, recovery).
    QCoro::Task<AuthResponse> exchangeCodeForSession(QString authCode);

    AuthMfa& mfa() { return m_mfa; }

    // The access token to send with a call, refreshed first when it expires within the margin;
    // none when signed out.
    QCoro::Task<std::optional<QString>> validAccessToken();

    // Listens to the stream. A new listener is handed the latest event on the next turn of the event
    // loop (unless a newer one reaches it first); callbacks run on `context`'s thread and stop with it.
    AuthSubscription onAuthStateChange(QObject* context, std::function<void(const AuthState&)> onEvent,
        std::function<void(const AuthException&)> onError = {});
    std::optional<AuthState> latestState() const { return m_latest; }

    void startAutoRefresh();
    void stopAutoRefresh();

Q_SIGNALS:
    void authStateChanged(const quillora::session::AuthState& state);
    void authErrorOccurred(const quillora::session::AuthException& error);

private:
    friend class AuthMfa;
    struct RefreshFlight;
    enum class Bearer { publicKey, session };

    qint64 now() const;
    QString verifierKey() const;
    QCoro::Task<QJsonValue> call(QByteArray method, QString path, QueryString query = {}, QJsonObject body = {},
        Bearer bearer = Bearer::publicKey);
    QCoro::Task<Session> refreshWith(QString refreshToken);
    QCoro::Task<Session> requestRefresh(QString refreshToken);
    QCoro::Task<> setSession(std::optional<Session> session);
    QCoro::Task<AuthResponse> adoptSessionAnswer(QJsonValue answer, AuthChangeEvent event);
    QCoro::Task<QString> startPkce(bool recovery);
    QCoro::Task<> pause(std::chrono::milliseconds duration);
    void notify(AuthChangeEvent event);
    void onTick();
    QCoro::Task<> refreshInBackground();

    BackendConfig m_config;
    QPointer<HttpTransport> m_transport;
    std::shared_ptr<SessionStore> m_store;
    AuthOptions m_options;
    AuthMfa m_mfa {*this};
    QTimer m_ticker;
    bool m_initialized = false;
    std::optional<Session> m_session;
    std::optional<AuthState> m_latest;
    quint64 m_generation = 0;
    std::shared_ptr<RefreshFlight> m_refresh;
};

} // namespace quillora::session

Q_DECLARE_METATYPE(quillora::session::AuthState)

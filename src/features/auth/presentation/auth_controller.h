#pragma once

#include "core/session/auth_client.h"
#include "core/state/notifier.h"
#include "features/auth/domain/auth_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::auth {

class AuthRepository;

// Owns the sign-in state: follows the auth events, works out who the signed-in user is (memberships, platform
// role, account kind), finishes a registration the sign-up left pending, writes the sign-in audit row, and offers
// sign-in, sign-out and switching of the active school.
//
//     state::watch(this, authControllerProvider, [this](const QuilloraAuthState& state) { ... });
//     co_await authControllerProvider.notifier(scope).signIn(email, password);
//     authControllerProvider.notifier(scope).setActiveSchool(schoolId);
//
// A resolution whose result a newer event, a sign-in or a sign-out has overtaken is dropped. A token refresh
// keeps the active school while the user still belongs to it.
class AuthController : public state::Notifier<QuilloraAuthState> {
public:
    AuthController();
    ~AuthController() override;

    // Signs in with the e-mail address (trimmed) and the password (as typed). Never throws: the outcome is the
    // state, Authenticated once the signed-in event is handled, or Unauthenticated carrying the error.
    QCoro::Task<> signIn(QString email, QString password);
    // Ends this device's session; the state becomes Unauthenticated.
    QCoro::Task<> signOut();
    // Checks the authenticator code of a sign-in waiting for its second step; once it is accepted the user is
    // resolved as after a sign-in. A wrong or expired code throws and leaves the state waiting for a code.
    QCoro::Task<> verifySecondStep(QString code);
    // While signed in, makes `schoolId` the active school (in memory only); otherwise does nothing.
    void setActiveSchool(const QString& schoolId);

    // The answer of this controller's last registration completion (none when it failed or none was tried): the
    // dashboard reads "principal_staff_code", "principal_name", "school_code" and "principal_email".
    const std::optional<QJsonObject>& registrationResult() const { return m_registrationResult; }
    // Forgets that answer (the dashboard's card was dismissed).
    void clearRegistrationResult() { m_registrationResult.reset(); }

protected:
    QuilloraAuthState build(state::Ref& ref) override;

private:
    enum class Resolution { restore, signIn, refresh };

    void onAuthEvent(const session::AuthState& event);
    void onAuthError(const session::AuthException& error);
    // Starts a resolution on the next turn of the event loop; an earlier one still running is overtaken.
    void resolveLater(Resolution kind);
    QCoro::Task<> resolve(Resolution kind, quint64 generation);
    // Publishes `state` unless the resolution of `generation` has been overtaken.
    void publish(quint64 generation, QuilloraAuthState state);
    // Overtakes every resolution under way and publishes `state`.
    void replace(QuilloraAuthState state);

    std::shared_ptr<AuthRepository> m_repository;
    session::AuthSubscription m_events;
    std::optional<QJsonObject> m_registrationResult;
    quint64 m_generation = 0;
};

} // namespace quillora::auth

#pragma once

// An auth repository whose "backend" is a few fields: a session that sign-in sets and sign-out drops, the auth
// events the test raises, and the answers of the membership, platform-role and registration calls, with a record
// of what the controller asked for.

#include "core/async/completion.h"
#include "core/session/backend_error.h"
#include "features/auth/data/auth_repository.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace quillora::auth::testing {

class FakeAuthRepository final : public AuthRepository {
public:
    // The backend's answers.
    QList<SchoolMembership> memberships;
    QList<SchoolMembership> membershipsAfterRegistration;
    std::optional<QString> platformRole;
    QJsonObject metadata;
    std::optional<QJsonObject> registrationAnswer; // none: the completion fails
    bool failMemberships = false; // the membership call throws (what the real one never does)
    std::optional<async::Completion<>> hold; // the next membership call waits for it
    QString wrongPassword = QStringLiteral("wrong");
    bool signUpSignsIn = false; // false: the address must be confirmed first
    bool signUpEmailTaken = false; // sign-up throws "email_in_use"

    // What the controller asked for.
    int registrationCalls = 0;
    QList<std::optional<QString>> audits;
    QString signedInEmail;
    QString signedInPassword;
    struct SignUp {
        QJsonObject metadata;
        QString email;
        QString fullName;
    };
    QList<SignUp> signUps;

    std::optional<session::Session> session;

    void startSession()
    {
        session::Session started;
        started.accessToken = QStringLiteral("token");
        started.user.id = QStringLiteral("u1");
        started.user.email = QStringLiteral("u1@school.cm");
        started.user.userMetadata = metadata;
        session = started;
    }

    // Raises `event` with the current session (none when `withSession` is false).
    void raise(session::AuthChangeEvent event, bool withSession = true)
    {
        m_latest = session::AuthState {event, withSession ? session : std::nullopt};
        for (const Listener& listener : m_listeners) {
            if (listener.context)
                listener.onEvent(*m_latest);
        }
    }
    void raiseError(const session::AuthException& error)
    {
        for (const Listener& listener : m_listeners) {
            if (listener.context && listener.onError)
                listener.onError(error);
        }
    }

    QCoro::Task<> signIn(QString email, QString password) override
    {
        signedInEmail = email;
        signedInPassword = password;
        if (password == wrongPassword)
            throw session::AuthException(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login"));
        startSession();
        raise(session::AuthChangeEvent::signedIn);
        co_return;
    }
    QCoro::Task<bool> signUp(QJsonObject extra, QString email, QString fullName, QString) override
    {
        signUps.append({extra, email, fullName});
        if (signUpEmailTaken)
            throw session::AuthException(400, QStringLiteral("email_in_use"), QStringLiteral("email_in_use"));
        co_return signUpSignsIn;
    }
    QCoro::Task<> signOut() override
    {
        session.reset();
        raise(session::AuthChangeEvent::signedOut, false);
        co_return;
    }

    QCoro::Task<QList<SchoolMembership>> loadMemberships() override
    {
        if (hold) {
            const async::Completion<> waiting = *std::exchange(hold, std::nullopt);
            co_await waiting;
        }
        if (failMemberships)
            throw std::runtime_error("the membership call broke");
        // Copies: co_return moves from what it is given.
        co_return QList<SchoolMembership>(
            registrationCalls > 0 && registrationAnswer ? membershipsAfterRegistration : memberships);
    }
    QCoro::Task<std::optional<QString>> loadPlatformRole() override { co_return std::optional<QString>(platformRole); }
    QCoro::Task<std::optional<QJsonObject>> completeRegistration() override
    {
        ++registrationCalls;
        co_return std::optional<QJsonObject>(registrationAnswer);
    }
    QCoro::Task<> recordAudit(std::optional<QString> schoolId) override
    {
        audits.append(schoolId);
        co_return;
    }

    std::optional<session::User> currentUser() const override
    {
        return session ? std::optional(session->user) : std::nullopt;
    }
    std::optional<session::Session> currentSession() const override { return session; }

    session::AuthSubscription authStateChanges(QObject* context, std::function<void(const session::AuthState&)> onEvent,
        std::function<void(const session::AuthException&)> onError) override
    {
        m_listeners.push_back({context, onEvent, std::move(onError)});
        // Like the auth client: the latest event reaches a new listener soon after.
        if (m_latest) {
            QTimer::singleShot(0, context, [latest = *m_latest, onEvent = std::move(onEvent)] { onEvent(latest); });
        }
        return {};
    }

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const session::AuthState&)> onEvent;
        std::function<void(const session::AuthException&)> onError;
    };
    std::vector<Listener> m_listeners;
    std::optional<session::AuthState> m_latest;
};

} // namespace quillora::auth::testing

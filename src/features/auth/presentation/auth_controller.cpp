/*
 * Keeps the sign-in state in step with the session. build() subscribes to the repository's auth
 * events; an event either replaces the state at once or queues resolve(), which loads memberships
 * and the platform role and publishes the result. signIn, signOut and verifySecondStep only start
 * the work at the repository and leave success to the event that follows. All paths share
 * m_generation: each new resolution or direct replacement raises it, and a result carrying an
 * older number is discarded. Every wait can outlive the controller, so members are touched
 * afterwards only once that is ruled out.
 */
#include "features/auth/presentation/auth_controller.h"

#include "core/async/run.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/startup_settled.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::auth {

namespace {

// The signed-in user with no memberships, as published when the resolution fails.
Authenticated reducedUser(const session::User& user)
{
    return Authenticated {user.id, user.email.value_or(QString()), {}, accountKindOf(user), std::nullopt, std::nullopt};
}

bool holdsMembership(const QList<SchoolMembership>& memberships, const QString& schoolId)
{
    return std::any_of(memberships.cbegin(), memberships.cend(),
        [&](const SchoolMembership& membership) { return membership.schoolId == schoolId; });
}

} // namespace

AuthController::AuthController() = default;

AuthController::~AuthController() = default;

QuilloraAuthState AuthController::build(state::Ref& ref)
{
    // The old subscription ends before anything else, so its events cannot mix with those of the
    // new one.
    m_events.cancel();
    // Makes a resolution queued or running from before the rebuild out of date; resolve() needs a
    // repository, and the branch below drops it.
    ++m_generation;
    // The saved sign-in is not known before the start-up has restored it: loading (the neutral first screen).
    if (!ref.watch(startupSettledProvider)) {
        // Until start-up has settled, signIn reports an error, signOut does nothing and
        // verifySecondStep throws.
        m_repository.reset();
        return AuthLoading {};
    }
    m_repository = ref.watch(authRepositoryProvider);
    m_events = m_repository->authStateChanges(
        this, [this](const session::AuthState& event) { onAuthEvent(event); },
        [this](const session::AuthException& error) { onAuthError(error); });
    if (!m_repository->currentSession())
        return Unauthenticated {};
    resolveLater(Resolution::restore);
    return AuthLoading {};
}

QCoro::Task<> AuthController::signIn(QString email, QString password)
{
    if (!m_repository) {
        replace(Unauthenticated {std::make_exception_ptr(std::logic_error("Signing in needs a backend client"))});
        co_return;
    }
    // Also overtakes a running resolution, which could otherwise publish over the loading state.
    replace(AuthLoading {});
    const QPointer<AuthController> self(this);
    // This copy keeps the repository alive during the wait, even if a rebuild or the controller's
    // end releases the member.
    const std::shared_ptr<AuthRepository> repository = m_repository;
    std::exception_ptr failure;
    try {
        co_await repository->signIn(email.trimmed(), password);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only failure is published here. After a success the state stays loading until the signed-in
    // event has been resolved.
    if (failure && self)
        self->replace(Unauthenticated {failure});
}

QCoro::Task<> AuthController::signOut()
{
    const std::shared_ptr<AuthRepository> repository = m_repository;
    if (repository)
        co_await repository->signOut();
}

QCoro::Task<> AuthController::verifySecondStep(QString code)
{
    const auto* waiting = state().as<Unauthenticated>();
    if (!m_repository || !waiting || !waiting->secondFactorId)
        throw std::logic_error("No sign-in is waiting for a code");
    const std::shared_ptr<AuthRepository> repository = m_repository;
    // Copied because `waiting` points into the current state, which may be replaced during the
    // wait.
    const QString factorId = *waiting->secondFactorId;
    QCoro::Task<> verifying = repository->verifySecondFactor(factorId, code.trimmed());
    co_await std::move(verifying);
}

void AuthController::setActiveSchool(const QString& schoolId)
{
    // The generation is left alone, so a resolution under way still publishes; unless it follows a
    // sign-in, it picks up this choice from the state at its end.
    if (const Authenticated* user = authenticatedOf(state()))
        setState(user->copyWith(schoolId));
}

void AuthController::onAuthEvent(const session::AuthState& event)
{
    using session::AuthChangeEvent;
    switch (event.event) {
    case AuthChangeEvent::initialSession:
    case AuthChangeEvent::signedIn:
    case AuthChangeEvent::tokenRefreshed:
        if (!event.session) {
            replace(Unauthenticated {});
            return;
        }
        // The kind matters at the end of resolve(): a sign-in writes the audit row and starts at
        // the first school, the others write none and try to keep the current school.
        resolveLater(event.event == AuthChangeEvent::signedIn    ? Resolution::signIn
                : event.event == AuthChangeEvent::tokenRefreshed ? Resolution::refresh
                                                                 : Resolution::restore);
        return;
    case AuthChangeEvent::signedOut:
        replace(Unauthenticated {});
        return;
    case AuthChangeEvent::mfaChallengeVerified: {
        // The second step of a sign-in completes it; a factor confirmed while signed in only refreshes the user.
        const auto* waiting = state().as<Unauthenticated>();
        resolveLater(waiting && waiting->secondFactorId ? Resolution::signIn : Resolution::refresh);
        return;
    }
    case AuthChangeEvent::passwordRecovery:
    case AuthChangeEvent::userUpdated:
    case AuthChangeEvent::userDeleted:
        return;
    }
}

void AuthController::onAuthError(const session::AuthException& error)
{
    // A background refresh that could not reach the service keeps the session; nothing to tell.
    if (dynamic_cast<const session::AuthRetryableFetchException*>(&error))
        return;
    qDebug().noquote() << u"Auth stream error (session kept): "_s + QString::fromUtf8(error.what());
}

void AuthController::resolveLater(Resolution kind)
{
    // With the counter at 4, this call takes 5. If another event raises it to 6 before the timer
    // fires, the first timer does nothing; if that happens during the loading, publish(5) is
    // ignored.
    const quint64 generation = ++m_generation;
    // Never inside build() or an event callback: the state is set once control is back in the event loop.
    QTimer::singleShot(0, this, [this, kind, generation] {
        if (generation == m_generation)
            async::run(resolve(kind, generation), u"sign-in state"_s);
    });
}

QCoro::Task<> AuthController::resolve(Resolution kind, quint64 generation)
{
    const QPointer<AuthController> self(this);
    const std::shared_ptr<AuthRepository> repository = m_repository;
    const std::optional<session::User> user = repository->currentUser();
    if (!user) {
        publish(generation, Unauthenticated {});
        co_return;
    }
    // An account with two-step sign-in counts as signed in only once this session has passed its second step.
    if (const std::optional<QString> factorId = repository->pendingSecondFactor()) {
        publish(generation, Unauthenticated {nullptr, factorId});
        co_return;
    }

    std::optional<Authenticated> resolved;
    try {
        QList<SchoolMembership> memberships = co_await repository->loadMemberships();
        // Registration is completed only for a user without any school; when it returns an answer,
        // the memberships are loaded again because the first list was empty.
        if (memberships.isEmpty() && repository->hasRegistrationIntent()) {
            const std::optional<QJsonObject> registration = co_await repository->completeRegistration();
            if (registration)
                memberships = co_await repository->loadMemberships();
            // Writing the member below needs a living controller. The generation is not asked, so
            // the answer is kept even when this resolution has been overtaken.
            if (!self)
                co_return;
            m_registrationResult = registration;
        }
        const std::optional<QString> platformRole = co_await repository->loadPlatformRole();
        // The first membership is the default; with none, no school is active.
        std::optional<QString> activeSchoolId;
        if (!memberships.isEmpty())
            activeSchoolId = memberships.front().schoolId;
        resolved = Authenticated {
            user->id, user->email.value_or(QString()), memberships, accountKindOf(*user), activeSchoolId, platformRole};
        // Stands before the audit so that an overtaken sign-in writes no row.
        if (!self || generation != m_generation)
            co_return; // overtaken: a newer resolution, a sign-in or a sign-out speaks for the user now
        if (kind == Resolution::signIn) {
            QCoro::Task<> audit = repository->recordAudit(activeSchoolId);
            co_await std::move(audit);
        }
    } catch (...) {
        // A failed load does not sign the user out: they stay authenticated, with no memberships,
        // active school or platform role.
        resolved = reducedUser(*user);
    }
    // Asked again because the audit is another wait, and the catch branch arrives here without any
    // check.
    if (!self || generation != m_generation)
        co_return;

    // A token refresh (or a restored session) keeps the school the user switched to, while they still belong there.
    if (kind != Resolution::signIn) {
        // Read after the waits, so a switch made meanwhile counts. With schools A and B and B
        // active, a refresh that defaults to A goes back to B; if B is no longer among the
        // memberships, A stays.
        const Authenticated* previous = authenticatedOf(state());
        if (previous && previous->userId == resolved->userId && previous->activeSchoolId
            && holdsMembership(resolved->memberships, *previous->activeSchoolId))
            resolved->activeSchoolId = previous->activeSchoolId;
    }
    publish(generation, std::move(*resolved));
}

void AuthController::publish(quint64 generation, QuilloraAuthState state)
{
    if (generation == m_generation)
        setState(std::move(state));
}

void AuthController::replace(QuilloraAuthState state)
{
    // Raised before the state is set, so a resolution still running can no longer publish over it.
    ++m_generation;
    setState(std::move(state));
}

} // namespace quillora::auth

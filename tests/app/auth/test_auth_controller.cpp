// The auth controller through sequences of auth events, sign-ins, sign-outs and school switches, against a fake
// auth repository: the states it publishes, the audit rows and the registration completions it asks for.
#include "app/routes/sign_in_status.h"
#include "core/async/run_task.h"
#include "core/localization/school_language_source.h"
#include "core/session/active_school.h"
#include "core/session/backend_error.h"
#include "core/state/provider_scope.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"

#include "support/fake_auth_repository.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::auth;
using quillora::auth::testing::FakeAuthRepository;
using session::AuthChangeEvent;

namespace {

// The name and code are built from the id, so "A" becomes "School A" with code "CA". The
// expectations show only the id.
SchoolMembership school(const QString& id, QStringList roles)
{
    return {id, u"School "_s + id, u"C"_s + id, roles};
}

// A missing value becomes "-", the same mark the expected strings use, so an absent kind, role or
// audit school compares as plain text.
QString optionalText(const std::optional<QString>& value)
{
    return value.value_or(u"-"_s);
}

// The state as one line: "loading", "signedOut", "error:<code>", or
// "signedIn active=<school> schools=<ids> kind=<kind> role=<platform role>" ("-" for none).
QString describe(const QuilloraAuthState& state)
{
    // Loading and signed-out states return early, because the dereference of authenticated()
    // further down needs a signed-in state.
    if (state.is<AuthLoading>())
        return u"loading"_s;
    if (const Unauthenticated* signedOut = state.as<Unauthenticated>()) {
        // A null exception pointer means a plain signed-out state. A set one carries the error
        // that ended the sign-in.
        if (!signedOut->error)
            return u"signedOut"_s;
        // An exception_ptr can be examined only by rethrowing it. An AuthException yields its
        // code, as in "error:invalid_credentials". Any other type becomes "error:?", so the row
        // fails on a readable comparison and no exception escapes.
        try {
            std::rethrow_exception(signedOut->error);
        } catch (const session::AuthException& error) {
            return u"error:"_s + error.code();
        } catch (...) {
            return u"error:?"_s;
        }
    }
    const Authenticated& user = *state.authenticated();
    QStringList schools;
    for (const SchoolMembership& membership : user.memberships)
        schools.append(membership.schoolId);
    const std::optional<SchoolMembership> active = user.activeMembership();
    // The four-argument form of arg() replaces all markers in one pass, so a value that itself
    // contains a percent marker is not expanded again.
    return u"signedIn active=%1 schools=%2 kind=%3 role=%4"_s.arg(active ? active->schoolId : u"-"_s,
        schools.isEmpty() ? u"-"_s : schools.join(u','), optionalText(user.accountKind),
        optionalText(user.platformRole));
}

// Runs the event loop a fixed number of times so that queued continuations, and those they queue
// in turn, get their go. It waits for no condition and no elapsed time, so it suits a fake that
// answers through the event loop, not work that depends on timers.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Most behaviour is covered by one table-driven test: a row names setup flags, which shape the
// fake before the controller exists, and steps, which apply() plays against the live controller.
// The end state, audit rows and registration calls are then compared as short texts and counts.
// Two separate tests cover the credentials passed on and the providers that depend on the auth
// state.
class TestAuthController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sequences_data();
    void sequences();
    void signInTrimsTheAddressOnly();
    void followersTrackTheState();

private:
    void apply(const QString& step, FakeAuthRepository& fake, AuthController& controller);

    // The fake's hold is assigned from this completion, and resolving it here is what lets a held
    // resolution continue. Each test that holds must assign a fresh one first.
    async::Completion<> m_release;
};

void TestAuthController::sequences_data()
{
    // Flags are interpreted by sequences() and steps by apply(). A word unknown to them fails the
    // row.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("audits"); // the school of each audit row, "-" for none
    QTest::addColumn<int>("registrations"); // completion calls
    QTest::addColumn<QString>("registrationResult"); // "-" none, else its "school_code"

    // Both texts rest on the default fake: schools A and B, the account kind "staff" and no
    // platform role. Rows that change those defaults spell out their own state.
    const QString atA = u"signedIn active=A schools=A,B kind=staff role=-"_s;
    const QString atB = u"signedIn active=B schools=A,B kind=staff role=-"_s;
    // clang-format off
    QTest::newRow("no session at start")
        << QStringList() << QStringList() << u"signedOut"_s << QString() << 0 << u"-"_s;
    QTest::newRow("a restored session resolves without an audit row")
        << QStringList {u"restored"_s} << QStringList() << atA << QString() << 0 << u"-"_s;
    // Nothing releases the hold before the comparison, so the state is caught halfway through the
    // resolution.
    QTest::newRow("a restored session is loading while it resolves")
        << QStringList {u"restored"_s, u"hold"_s} << QStringList() << u"loading"_s << QString() << 0 << u"-"_s;
    QTest::newRow("sign-in: first membership active, one audit row")
        << QStringList() << QStringList {u"signIn"_s} << atA << u"A"_s << 0 << u"-"_s;
    QTest::newRow("sign-in is loading until the user is resolved")
        << QStringList {u"hold"_s} << QStringList {u"signIn"_s} << u"loading"_s << QString() << 0 << u"-"_s;
    QTest::newRow("a switched school survives a token refresh")
        << QStringList() << QStringList {u"signIn"_s, u"switch:B"_s, u"refresh"_s} << atB << u"A"_s << 0 << u"-"_s;
    // The step "leave:B" alters only the fake's list. The refresh makes the controller read it
    // again, and as B is gone, the active school becomes A.
    QTest::newRow("a school the user left falls back to the first at the refresh")
        << QStringList() << QStringList {u"signIn"_s, u"switch:B"_s, u"leave:B"_s, u"refresh"_s}
        << u"signedIn active=A schools=A kind=staff role=-"_s << u"A"_s << 0 << u"-"_s;
    // The audit text "A,A" holds one row for the sign-in and one for the later signedIn event. The
    // second is A and not B, which shows that the switch was dropped before the row was written.
    QTest::newRow("a new sign-in starts at the first school again")
        << QStringList() << QStringList {u"signIn"_s, u"switch:B"_s, u"signedInEvent"_s} << atA << u"A,A"_s << 0
        << u"-"_s;
    QTest::newRow("password recovery and the ignored events change nothing")
        << QStringList() << QStringList {u"signIn"_s, u"switch:B"_s, u"recovery"_s, u"userUpdated"_s, u"mfa"_s}
        << atB << u"A"_s << 0 << u"-"_s;
    QTest::newRow("switching while signed out does nothing")
        << QStringList() << QStringList {u"switch:B"_s} << u"signedOut"_s << QString() << 0 << u"-"_s;
    QTest::newRow("a wrong password leaves the auth client's error")
        << QStringList() << QStringList {u"signInWrong"_s} << u"error:invalid_credentials"_s << QString() << 0
        << u"-"_s;
    QTest::newRow("sign-out")
        << QStringList() << QStringList {u"signIn"_s, u"signOut"_s} << u"signedOut"_s << u"A"_s << 0 << u"-"_s;
    QTest::newRow("a token refresh without a session signs out")
        << QStringList() << QStringList {u"signIn"_s, u"refreshNoSession"_s} << u"signedOut"_s << u"A"_s << 0
        << u"-"_s;
    QTest::newRow("errors on the auth stream keep the user signed in")
        << QStringList() << QStringList {u"signIn"_s, u"streamError"_s, u"retryableError"_s} << atA << u"A"_s << 0
        << u"-"_s;
    // A failed lookup differs from an empty list: no audit row is expected here and no completion
    // is asked for, whereas the next row expects both.
    QTest::newRow("a failing resolution gives the user without memberships")
        << QStringList {u"failMemberships"_s} << QStringList {u"signIn"_s}
        << u"signedIn active=- schools=- kind=staff role=-"_s << QString() << 0 << u"-"_s;
    // An empty audits text means no row at all, while "-" means one row without a school.
    QTest::newRow("no memberships: the audit row has no school")
        << QStringList {u"noMemberships"_s} << QStringList {u"signIn"_s}
        << u"signedIn active=- schools=- kind=staff role=-"_s << u"-"_s << 1 << u"-"_s;
    QTest::newRow("no account kind and no memberships: no completion")
        << QStringList {u"noMemberships"_s, u"noKind"_s} << QStringList {u"signIn"_s}
        << u"signedIn active=- schools=- kind=- role=-"_s << u"-"_s << 0 << u"-"_s;
    QTest::newRow("a platform operator")
        << QStringList {u"noMemberships"_s, u"noKind"_s, u"operator"_s} << QStringList {u"signIn"_s}
        << u"signedIn active=- schools=- kind=- role=monitor"_s << u"-"_s << 0 << u"-"_s;
    // The sign-in finds no memberships, completes the registration and then gets school S, which
    // the audit row names. The refresh finds S already there, so the count stays at 1 and the
    // result is kept.
    QTest::newRow("a new school account completes its registration, then has its memberships")
        << QStringList {u"schoolAccount"_s} << QStringList {u"signIn"_s, u"refresh"_s}
        << u"signedIn active=S schools=S kind=school role=-"_s << u"S"_s << 1 << u"GHS-1"_s;
    // Sign-in and refresh each resolve without memberships, hence two calls. Only the sign-in
    // writes an audit row.
    QTest::newRow("a failing completion is tried again at every resolution")
        << QStringList {u"schoolAccount"_s, u"registrationFails"_s} << QStringList {u"signIn"_s, u"refresh"_s}
        << u"signedIn active=- schools=- kind=school role=-"_s << u"-"_s << 2 << u"-"_s;
    // The release comes after the sign-out, so the old resolution ends late. It must neither bring
    // the user back nor write an audit row.
    QTest::newRow("a sign-out overtakes a resolution still under way")
        << QStringList {u"hold"_s} << QStringList {u"signIn"_s, u"signOut"_s, u"release"_s} << u"signedOut"_s
        << QString() << 0 << u"-"_s;
    // The sign-in's resolution is replaced by the refresh's before either can finish. The state
    // comes from the newer one, and since a refresh writes no audit row, the list stays empty.
    QTest::newRow("a newer resolution overtakes an older one")
        << QStringList {u"hold"_s} << QStringList {u"signIn"_s, u"refresh"_s, u"release"_s} << atA << QString() << 0
        << u"-"_s;
    // clang-format on
}

// Plays one step and lets its effects finish before the next. Text after a colon is the argument:
// mid(7) drops "switch:", so "switch:B" gives "B", and mid(6) does the same for "leave:".
void TestAuthController::apply(const QString& step, FakeAuthRepository& fake, AuthController& controller)
{
    if (step == u"signIn"_s)
        async::runTask(controller.signIn(u"u1@school.cm"_s, u"secret"_s));
    else if (step == u"signInWrong"_s)
        async::runTask(controller.signIn(u"u1@school.cm"_s, fake.wrongPassword));
    else if (step == u"signOut"_s)
        async::runTask(controller.signOut());
    else if (step.startsWith(u"switch:"_s))
        controller.setActiveSchool(step.mid(7));
    else if (step.startsWith(u"leave:"_s))
        fake.memberships.removeIf([id = step.mid(6)](const SchoolMembership& m) { return m.schoolId == id; });
    else if (step == u"refresh"_s)
        fake.raise(AuthChangeEvent::tokenRefreshed);
    else if (step == u"refreshNoSession"_s) {
        // The stored session goes before the event is raised, so none is left when the controller
        // reacts to it.
        fake.session.reset();
        fake.raise(AuthChangeEvent::tokenRefreshed, false);
    } else if (step == u"signedInEvent"_s)
        fake.raise(AuthChangeEvent::signedIn);
    else if (step == u"recovery"_s)
        fake.raise(AuthChangeEvent::passwordRecovery);
    else if (step == u"userUpdated"_s)
        fake.raise(AuthChangeEvent::userUpdated);
    else if (step == u"mfa"_s)
        fake.raise(AuthChangeEvent::mfaChallengeVerified);
    else if (step == u"streamError"_s) {
        // The expected message must be registered before the error is raised. Qt Test also fails
        // the row if the message never arrives, so this checks that the error was logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Auth stream error \\(session kept\\): "_s));
        fake.raiseError(session::AuthException(400, u"bad_jwt"_s, u"bad token"_s));
    } else if (step == u"retryableError"_s)
        fake.raiseError(session::AuthRetryableFetchException(0, u"offline"_s));
    else if (step == u"release"_s)
        m_release.resolve();
    else
        QFAIL(qPrintable(u"unknown step "_s + step));
    settle();
}

void TestAuthController::sequences()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QString, audits);
    QFETCH(int, registrations);
    QFETCH(QString, registrationResult);

    // The fake is shared, because the steps go on changing it after the provider has been given
    // it.
    const auto fake = std::make_shared<FakeAuthRepository>();
    fake->memberships = {school(u"A"_s, {u"teacher"_s}), school(u"B"_s, {u"principal"_s})};
    fake->metadata = QJsonObject {{u"account_kind"_s, u"staff"_s}};
    // The previous row resolved its completion at the end, so a row with "hold" needs a new one to
    // wait on.
    m_release = async::Completion<>();
    // Flags apply in list order on top of the defaults. "registrationFails" has to follow
    // "schoolAccount", which would otherwise set the answer again.
    for (const QString& flag : setup) {
        if (flag == u"noMemberships"_s)
            fake->memberships.clear();
        else if (flag == u"noKind"_s)
            fake->metadata = {};
        else if (flag == u"operator"_s)
            fake->platformRole = u"monitor"_s;
        else if (flag == u"failMemberships"_s)
            fake->failMemberships = true;
        else if (flag == u"hold"_s)
            fake->hold = m_release;
        else if (flag == u"schoolAccount"_s) {
            fake->memberships.clear();
            fake->metadata = QJsonObject {{u"account_kind"_s, u"school"_s}};
            // These memberships stand apart from the current ones, which stay empty, so the
            // account has no school until its registration is completed.
            fake->membershipsAfterRegistration = {school(u"S"_s, {u"proprietor"_s, u"principal"_s})};
            fake->registrationAnswer = QJsonObject {{u"principal_staff_code"_s, u"PR-001"_s},
                {u"principal_name"_s, u"Ada"_s}, {u"school_code"_s, u"GHS-1"_s}, {u"principal_email"_s, u"pr@x"_s}};
        } else if (flag == u"registrationFails"_s)
            fake->registrationAnswer.reset();
        else if (flag == u"restored"_s) {
            fake->startSession();
            // The event is raised before the controller exists, so these rows show that a session
            // present at start is picked up.
            fake->raise(AuthChangeEvent::initialSession);
        } else
            QFAIL(qPrintable(u"unknown setup "_s + flag));
    }

    // The scope is created only after the flags are applied, so the controller meets the finished
    // setup from its first moment.
    state::ProviderScope scope {{authRepositoryProvider.overrideWithValue(fake)}};
    AuthController& controller = authControllerProvider.notifier(scope);
    // The start-up resolution ends here, unless it is held, before the first step runs.
    settle();
    for (const QString& step : steps)
        apply(step, *fake, controller);

    QCOMPARE(describe(scope.read(authControllerProvider)), state);
    QStringList auditSchools;
    for (const std::optional<QString>& audit : fake->audits)
        auditSchools.append(optionalText(audit));
    QCOMPARE(auditSchools.join(u','), audits);
    QCOMPARE(fake->registrationCalls, registrations);
    const std::optional<QJsonObject>& result = controller.registrationResult();
    QCOMPARE(result ? result->value("school_code"_L1).toString() : u"-"_s, registrationResult);
    m_release.resolve(); // a resolution still waiting ends before the scope goes
    settle();
}

void TestAuthController::signInTrimsTheAddressOnly()
{
    const auto fake = std::make_shared<FakeAuthRepository>();
    state::ProviderScope scope {{authRepositoryProvider.overrideWithValue(fake)}};
    // Blanks around the address are typing slips, but those in a password can belong to it and
    // must arrive unchanged.
    async::runTask(authControllerProvider.notifier(scope).signIn(u"  u1@school.cm \t"_s, u" pass word "_s));
    QCOMPARE(fake->signedInEmail, u"u1@school.cm"_s);
    QCOMPARE(fake->signedInPassword, u" pass word "_s);
}

// The router's sign-in status, the active school of the language settings and the active roles follow the state.
void TestAuthController::followersTrackTheState()
{
    const auto fake = std::make_shared<FakeAuthRepository>();
    fake->memberships = {school(u"A"_s, {u"teacher"_s}), school(u"B"_s, {u"principal"_s, u"proprietor"_s})};
    state::ProviderScope scope {{authRepositoryProvider.overrideWithValue(fake)}};
    using routes::SignInStatus;
    QCOMPARE(scope.read(routes::signInStatusProvider), SignInStatus::signedOut);
    QCOMPARE(scope.read(session::activeSchoolIdProvider), std::nullopt);

    AuthController& controller = authControllerProvider.notifier(scope);
    // Both names get the same new completion, so the loading status can be observed before the
    // release below.
    fake->hold = m_release = async::Completion<>();
    async::runTask(controller.signIn(u"u1@school.cm"_s, u"secret"_s));
    QCOMPARE(scope.read(routes::signInStatusProvider), SignInStatus::loading);
    m_release.resolve();
    settle();
    QCOMPARE(scope.read(routes::signInStatusProvider), SignInStatus::signedIn);
    QCOMPARE(scope.read(session::activeSchoolIdProvider), std::optional(u"A"_s));
    QCOMPARE(scope.read(activeRolesProvider), QStringList {u"teacher"_s});
    QCOMPARE(scope.read(userDisplayNameProvider), u"U1"_s);

    controller.setActiveSchool(u"B"_s);
    // There is no settle() between the switch and these reads: the followers must show the new
    // school at once.
    QCOMPARE(scope.read(session::activeSchoolIdProvider), std::optional(u"B"_s));
    QCOMPARE(scope.read(activeRolesProvider), (QStringList {u"principal"_s, u"proprietor"_s}));

    scope.read(routes::signOutActionProvider)();
    settle();
    QCOMPARE(scope.read(routes::signInStatusProvider), SignInStatus::signedOut);
    QCOMPARE(scope.read(session::activeSchoolIdProvider), std::nullopt);
    QVERIFY(scope.read(activeRolesProvider).isEmpty());
    // The fallback "x" differs from an empty id, so this passes only if the provider has really
    // answered that there is no person.
    QCOMPARE(scope.read(currentPersonIdProvider).valueOr(u"x"_s), std::nullopt);
}

// The main function without a GUI still creates a QCoreApplication, whose event loop settle()
// relies on.
QTEST_GUILESS_MAIN(TestAuthController)
#include "test_auth_controller.moc"

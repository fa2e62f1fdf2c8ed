// The sign-in state against the local server: memberships in the backend's order with each role once, the audit
// row, the platform role, the same memberships from the local tables once the server is gone, and a new school
// account finished through the product's service.
#include "core/async/run_task.h"
#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/backend_error.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "data/local/power_sync_db.h"
#include "data/sync/local_ownership.h"
#include "features/auth/data/backend_auth_repository.h"
#include "features/auth/presentation/auth_providers.h"

#include "db/database.h"
#include "server.h"
#include "settings.h"
#include "support/backend_fixture.h"
#include "support/event_loop.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::auth;
using backend::testing::BackendFixture;

namespace {

// Writes a membership as id(name/code):roles, for example "s-a(Aloe School/AS-1):principal".
// Schools and roles keep their order, so comparing two of these texts compares the order too, and
// a mismatch is easy to read in the test's output.
QString describe(const QList<SchoolMembership>& memberships)
{
    QStringList entries;
    for (const SchoolMembership& membership : memberships)
        entries.append(membership.schoolId + u'(' + membership.name + u'/' + membership.schoolCode + u"):"_s
            + membership.roles.join(u','));
    return entries.join(u' ');
}

// The product's service of the server, counting the calls that reach it.
class CountingProductService final : public product::ProductServiceClient {
public:
    // The wrapped client talks to the server at this address, so counted calls still have their
    // real effect.
    explicit CountingProductService(const QUrl& url)
        : m_inner(product::ProductServiceConfig {url})
    {
    }
    // Paths in the order of the calls. A path is entered before the request is sent, so a call
    // that fails is counted as well.
    QStringList paths;

    // The parameters are taken by value and so live in the coroutine's frame for as long as the
    // call is suspended.
    QCoro::Task<QJsonValue> post(
        QString path, std::optional<QJsonObject> body, std::optional<QString> bearerToken) override
    {
        paths.append(path);
        QCoro::Task<QJsonValue> call = m_inner.post(path, std::move(body), std::move(bearerToken));
        co_return co_await std::move(call);
    }
    QCoro::Task<QJsonValue> get(QString path, std::optional<QString> bearerToken) override
    {
        paths.append(path);
        QCoro::Task<QJsonValue> call = m_inner.get(path, std::move(bearerToken));
        co_return co_await std::move(call);
    }

private:
    product::HttpProductServiceClient m_inner;
};

} // namespace

// init() gives each test row a fresh server, session store, call counter and folder, and cleanup()
// also resets the database globals that outlive a test. connect() and scopeFor() stand in for an
// app start: calling them a second time with the same m_store acts as a restart on the same
// device, which is how the offline part of the first test works.
class TestAuthBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void membershipsFromTheBackendThenFromTheLocalTables();
    void platformOperator();
    void newSchoolAccountIsCompletedOnce();
    void signUp_data();
    void signUp();

private:
    // Inside this class the name hides QObject::connect.
    std::shared_ptr<session::BackendClient> connect();
    std::unique_ptr<state::ProviderScope> scopeFor(std::shared_ptr<session::BackendClient> client);
    // The reference points into the controller's state in `scope`. Callers copy it, since that
    // state changes with the next sign-in event and ends with the scope.
    const Authenticated& signedIn(state::ProviderScope& scope);
    std::int64_t count(const std::string& sql);

    std::unique_ptr<BackendFixture> m_server;
    // Shared by the clients that connect() makes within one test, so a session saved by one is
    // found by the next.
    std::shared_ptr<session::InMemorySessionStore> m_store;
    std::shared_ptr<CountingProductService> m_product;
    // Address and key are kept apart from the server, so a client can still be configured for it
    // after the server is gone.
    QUrl m_url;
    QString m_key;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The server comes first because the address and the key are read from it, and the counting
// service needs the address.
void TestAuthBackend::init()
{
    m_server = std::make_unique<BackendFixture>();
    m_url = QUrl(QString::fromStdString(m_server->backend().baseUrl()));
    m_key = QString::fromStdString(m_server->publicKey());
    m_store = std::make_shared<session::InMemorySessionStore>();
    m_product = std::make_shared<CountingProductService>(m_url);
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestAuthBackend::cleanup()
{
    // Only a test that opened the device's database has a connection to close. The first test has
    // already disconnected by now, and the call is simply made again.
    if (local::powerSyncDb.isAssigned())
        async::runTask(sync::powerSyncConnection().disconnect());
    // These are process-wide, so without the resets the next test would start with this one's
    // database. The folder holding the database file goes last, after the globals that refer to
    // it.
    sync::resetOwnershipForTesting();
    local::powerSyncDb.resetForTesting();
    local::powerSyncReady.resetForTesting();
    m_server.reset();
    m_dir.reset();
}

std::shared_ptr<session::BackendClient> TestAuthBackend::connect()
{
    // Automatic token refresh is off, so a refresh happens only where a test asks for one and
    // cannot add an unexpected sign-in event to the counts.
    auto client = std::make_shared<session::BackendClient>(
        session::BackendConfig {m_url, m_key}, m_store, session::AuthOptions {.autoRefreshToken = false});
    // Once this has run, the client has its session back if m_store held one; the offline part
    // depends on this working without a server.
    async::runTask(client->initialize());
    return client;
}

std::unique_ptr<state::ProviderScope> TestAuthBackend::scopeFor(std::shared_ptr<session::BackendClient> client)
{
    // The scope gets m_product itself and not a copy, so the test reads in `paths` what the
    // controller called.
    return std::make_unique<state::ProviderScope>(std::vector<state::Override> {
        session::backendClientProvider.overrideWithValue(std::move(client)),
        product::productServiceClientProvider.overrideWithValue(m_product),
    });
}

const Authenticated& TestAuthBackend::signedIn(state::ProviderScope& scope)
{
    // The QTRY macros leave by a plain `return;`, which does not compile in a function that
    // returns a reference, hence the lambda.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(scope.read(authControllerProvider).is<Authenticated>(), 10000); }();
    // A failed wait has left only the lambda. Throwing ends the test here, before the next line
    // would dereference a state that is not signed in.
    if (QTest::currentTestFailed())
        throw std::runtime_error("not signed in");
    return *authControllerProvider.notifier(scope).state().authenticated();
}

// For queries that give one integer, such as COUNT(*): the result is dereferenced and read as a
// 64-bit integer without a check.
std::int64_t TestAuthBackend::count(const std::string& sql)
{
    return m_server->backend().database().read(
        [&](backend::Connection& connection) { return std::get<std::int64_t>(*connection.scalar(sql)); });
}

// Signs in with the server present, lets the local database fill, removes the server, and signs in
// again from the stored session.
void TestAuthBackend::membershipsFromTheBackendThenFromTheLocalTables()
{
    const std::string uid = BackendFixture::uid(m_server->signUp("two@school.cm"));
    // Rows in an order that neither the ids nor the names follow; a repeated role and a withdrawn one.
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p2', '" + uid
        + "', 'Two Schools');"
          "INSERT INTO school (id, name, school_code) VALUES ('s-b', 'Bridge College', 'BC-2'), ('s-a', 'Aloe "
          "School', 'AS-1');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r9', 's-b', 'p2', 'teacher', 1), ('r1', 's-a', 'p2', 'principal', 1),"
          " ('r5', 's-b', 'p2', 'class_master', 1), ('r3', 's-b', 'p2', 'teacher', 1),"
          " ('r7', 's-a', 'p2', 'hod', 0);");

    auto client = connect();
    auto scope = scopeFor(client);
    AuthController& controller = authControllerProvider.notifier(*scope);
    // The session store is still empty, so the controller starts signed out; compare the restart
    // below, which starts in AuthLoading.
    QVERIFY(controller.state().is<Unauthenticated>());
    async::runTask(controller.signIn(u" two@school.cm "_s, u"secret-pass"_s));
    // A copy, because it is compared with the restored state after this scope has been destroyed.
    const Authenticated user = signedIn(*scope);

    // The backend's own order of the rows decides the order of the schools.
    const auto answer = m_server->send("GET",
        "/rest/v1/role_assignment?select=role,school:school_id(id,name,school_code)&person_id=eq.p2&is_active=eq.true",
        {}, client->auth().currentSession()->accessToken.toStdString());
    QCOMPARE(answer.status, 200);
    // The same rows go through the product's own parser, which gives the expected order without
    // assuming how the server sorts. The literal texts below then check the parser's result
    // itself.
    const QList<SchoolMembership> backendOrder = SchoolMembership::fromAssignmentRows(answer.array());
    QCOMPARE(user.memberships, backendOrder);
    // Both orders of the schools are accepted. In insertion order r9 puts s-b first, in id order
    // r1 puts s-a first; either way teacher precedes class_master. The second teacher row (r3)
    // adds nothing, and the inactive hod role (r7) is missing.
    QCOMPARE(describe(user.memberships),
        backendOrder.front().schoolId == u"s-b"_s
            ? u"s-b(Bridge College/BC-2):teacher,class_master s-a(Aloe School/AS-1):principal"_s
            : u"s-a(Aloe School/AS-1):principal s-b(Bridge College/BC-2):teacher,class_master"_s);
    // The first school of the list becomes the active one, and the audit row below must carry the
    // same school.
    QCOMPARE(user.activeSchoolId, std::optional(backendOrder.front().schoolId));
    QCOMPARE(user.userId, QString::fromStdString(uid));
    QCOMPARE(user.email, u"two@school.cm"_s);
    QCOMPARE(user.platformRole, std::nullopt);
    QVERIFY(m_product->paths.isEmpty());
    QCOMPARE(count("SELECT COUNT(*) FROM audit_log WHERE actor_auth_uid = '" + uid
                 + "' AND action = 'sign_in' AND summary = 'User signed in' AND school_id = '"
                 + backendOrder.front().schoolId.toStdString() + "'"),
        1);

    // The device's database fills from the sync service; then the server goes away.
    sync::OpenOptions open;
    open.path = m_dir->filePath(u"quillora.db"_s);
    open.sync.waitSeconds = 1;
    async::runTask(sync::openPowerSyncDatabase(*client, open));
    // Reads the local tables again and again, for up to 10 seconds, until the synced rows give the
    // same text, order included.
    QTRY_COMPARE_WITH_TIMEOUT(
        describe(async::runTask(localMemberships(user.userId))), describe(user.memberships), 10000);
    // Sync stops first, then the scope, the client and the server go, so nothing is still talking
    // to the server when it disappears.
    async::runTask(sync::powerSyncConnection().disconnect());
    scope.reset();
    client.reset();
    m_server.reset();

    // A restored session without a reachable backend: the same memberships, from the local tables.
    auto offline = connect();
    // The session comes from m_store, as no server is left to ask for one.
    QVERIFY(offline->auth().currentSession());
    auto offlineScope = scopeFor(offline);
    // With a stored session the controller does not start signed out: it is loading until the
    // memberships have been resolved.
    QVERIFY(authControllerProvider.notifier(*offlineScope).state().is<AuthLoading>());
    const Authenticated restored = signedIn(*offlineScope);
    QCOMPARE(describe(restored.memberships), describe(user.memberships));
    QCOMPARE(restored.activeSchoolId, user.activeSchoolId);
    QCOMPARE(restored.platformRole, std::nullopt);
}

// The operator is linked by auth user, person and platform_user, with no role assignment. The role
// then comes back as platformRole, the memberships stay empty, and the sign-in is recorded without
// a school.
void TestAuthBackend::platformOperator()
{
    const std::string uid = BackendFixture::uid(m_server->signUp("monitor@platform.cm"));
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('pm', '" + uid
        + "', 'Watcher'); INSERT INTO platform_user (id, person_id, role) VALUES ('pu', 'pm', 'monitor');");
    auto client = connect();
    auto scope = scopeFor(client);
    async::runTask(authControllerProvider.notifier(*scope).signIn(u"monitor@platform.cm"_s, u"secret-pass"_s));
    const Authenticated user = signedIn(*scope);
    QCOMPARE(user.platformRole, std::optional(u"monitor"_s));
    QVERIFY(user.memberships.isEmpty());
    QCOMPARE(user.accountKind, std::nullopt);
    QVERIFY(m_product->paths.isEmpty()); // no account kind: nothing to complete
    QCOMPARE(count("SELECT COUNT(*) FROM audit_log WHERE actor_auth_uid = '" + uid + "' AND school_id IS NULL"), 1);
}

// The sign-up carries the school's details as user metadata but creates no membership. The first
// sign-in has to complete the registration, and a later resolve must not repeat it.
void TestAuthBackend::newSchoolAccountIsCompletedOnce()
{
    m_server->signUp("owner@hill.cm", "secret-pass",
        QJsonObject {{u"full_name"_s, u"Ada Owner"_s}, {u"account_kind"_s, u"school"_s},
            {u"school_name"_s, u"Hill School"_s}, {u"school_role"_s, u"proprietor"_s}, {u"also_principal"_s, false},
            {u"principal_name"_s, u"Bea Head"_s}, {u"principal_email"_s, u"head@hill.cm"_s}});
    auto client = connect();
    auto scope = scopeFor(client);
    AuthController& controller = authControllerProvider.notifier(*scope);
    async::runTask(controller.signIn(u"owner@hill.cm"_s, u"secret-pass"_s));
    const Authenticated user = signedIn(*scope);

    // Exactly one call, made before the state became Authenticated: the memberships checked below
    // already contain the new school.
    QCOMPARE(m_product->paths, QStringList {u"/registration/complete"_s});
    QCOMPARE(user.accountKind, std::optional(u"school"_s));
    QCOMPARE(user.memberships.size(), 1);
    QCOMPARE(user.memberships.front().name, u"Hill School"_s);
    QCOMPARE(user.memberships.front().roles, QStringList {u"proprietor"_s});
    QCOMPARE(user.activeSchoolId, std::optional(user.memberships.front().schoolId));
    const std::optional<QJsonObject> result = controller.registrationResult();
    QVERIFY(result);
    // The code in the registration's answer and the one read with the memberships must belong to
    // the same school.
    QCOMPARE(result->value("school_code"_L1).toString(), user.memberships.front().schoolCode);
    // The owner is not also principal and names another person, so the answer carries a staff code
    // for that principal.
    QVERIFY(!result->value("principal_staff_code"_L1).toString().isEmpty());
    QCOMPARE(result->value("principal_name"_L1).toString(), u"Bea Head"_s);

    // A token refresh resolves again; the memberships are there now, so nothing more is completed or created.
    async::runTask(client->auth().refreshSession());
    // The next check is that nothing more happened, so whatever the refresh posted has to run
    // first; otherwise a second call could come after the count.
    quillora::testing::settle();
    QCOMPARE(m_product->paths.size(), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM school WHERE name = 'Hill School'"), 1);
    QVERIFY(scope->read(authControllerProvider).is<Authenticated>());
}

// The wording of the refusal differs by setting: with automatic confirmation it is the message
// "User already registered", otherwise the code "email_in_use".
void TestAuthBackend::signUp_data()
{
    QTest::addColumn<bool>("autoConfirm");
    QTest::addColumn<bool>("signedInAtOnce");
    QTest::addColumn<QString>("secondTime"); // the refusal of a second sign-up with the same address
    QTest::newRow("signed in at once") << true << true << u"User already registered"_s;
    QTest::newRow("e-mail to confirm first") << false << false << u"email_in_use"_s;
}

void TestAuthBackend::signUp()
{
    QFETCH(bool, autoConfirm);
    QFETCH(bool, signedInAtOnce);
    QFETCH(QString, secondTime);
    // The setting is applied while the server is being built, so this row replaces the server from
    // init(). Address and key are then read again, before connect() uses them.
    m_server = std::make_unique<BackendFixture>(
        [&](backend::Settings& settings) { settings.apply("auto_confirm", autoConfirm ? "true" : "false"); });
    m_url = QUrl(QString::fromStdString(m_server->backend().baseUrl()));
    m_key = QString::fromStdString(m_server->publicKey());

    auto client = connect();
    BackendAuthRepository repository(client, m_product);
    // The result tells whether the account is signed in already. Address and name are given with
    // spaces around them, and the checks below expect both trimmed.
    QCOMPARE(async::runTask(repository.signUp(QJsonObject {{u"account_kind"_s, u"parent"_s}}, u" new@parent.cm "_s,
                 u"  Grace Parent "_s, u"secret-pass"_s)),
        signedInAtOnce);
    if (signedInAtOnce) {
        const std::optional<session::User> user = repository.currentUser();
        QVERIFY(user);
        QCOMPARE(user->email, std::optional(u"new@parent.cm"_s));
        QCOMPARE(user->userMetadata.value("full_name"_L1).toString(), u"Grace Parent"_s);
        QCOMPARE(user->userMetadata.value("account_kind"_L1).toString(), u"parent"_s);
        QVERIFY(repository.hasRegistrationIntent());
        // Signs out so that both rows reach the next check without a session; the row awaiting
        // confirmation never had one.
        async::runTask(repository.signOut());
    }
    QVERIFY(!repository.currentSession());
    // Stays empty if the second sign-up is accepted, and the comparison at the end then fails.
    QString refusal;
    try {
        async::runTask(repository.signUp({}, u"new@parent.cm"_s, u"Again"_s, u"secret-pass"_s));
    } catch (const session::AuthException& error) {
        refusal = error.message();
    }
    QCOMPARE(refusal, secondTime);
}

// No widgets are used here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestAuthBackend)
#include "test_auth_backend.moc"

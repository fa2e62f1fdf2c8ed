// The signed-in user's own person row and whether the active school has another proprietor, read from the
// device's database and following its changes and the sign-in state.
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"

#include "support/fake_auth_repository.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::auth;
using quillora::auth::testing::FakeAuthRepository;

// Each test works on a new database file and a new fake, set up by init() and torn down by
// cleanup(), because the database and its readiness flag are globals shared by the whole process.
// The tests sign user u1 in, listen to a provider, and then write rows or sign out to see the
// watched value follow.
class TestAuthCurrentPerson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void separateProprietor_data();
    void separateProprietor();
    void currentPersonNeedsTheRowAndTheDatabase();

private:
    void execute(const QString& sql) { async::runTask(local::powerSyncDb->execute(sql)); }
    // A scope whose user u1 is signed in with a membership of school A.
    std::unique_ptr<state::ProviderScope> signedInScope();

    // Holds the database file, so it has to outlive the open database.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FakeAuthRepository> m_fake;
};

void TestAuthCurrentPerson::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    local::powerSyncDb = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
    async::runTask(local::powerSyncDb->waitForReady());
    // Readiness is announced only after the database has reported that it is ready, since the
    // person lookup depends on this flag.
    local::powerSyncReady.set();
    m_fake = std::make_shared<FakeAuthRepository>();
    m_fake->memberships = {{u"A"_s, u"School A"_s, u"CA"_s, {u"principal"_s, u"proprietor"_s}}};
}

// The fake and the database are let go first and the directory last, so the file is not deleted
// under an open database.
void TestAuthCurrentPerson::cleanup()
{
    m_fake.reset();
    local::powerSyncDb.resetForTesting();
    local::powerSyncReady.resetForTesting();
    m_dir.reset();
}

std::unique_ptr<state::ProviderScope> TestAuthCurrentPerson::signedInScope()
{
    auto scope = std::make_unique<state::ProviderScope>(
        std::vector<state::Override> {authRepositoryProvider.overrideWithValue(m_fake)});
    async::runTask(authControllerProvider.notifier(*scope).signIn(u"u1@school.cm"_s, u"secret"_s));
    // On failure QTRY_VERIFY executes a bare return, which does not compile in a function that
    // returns a pointer. The lambda gives it a void function to return from.
    [&] { QTRY_VERIFY(scope->read(authControllerProvider).is<Authenticated>()); }();
    return scope;
}

void TestAuthCurrentPerson::separateProprietor_data()
{
    QTest::addColumn<QString>("later"); // rows written while the value is watched
    QTest::addColumn<bool>("expected");
    QTest::newRow("the user's own proprietor row alone") << QString() << false;
    QTest::newRow("another person's active proprietor row")
        << u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r2', 'A', 'p2', "
           "'proprietor', 1)"_s
        << true;
    QTest::newRow("a proprietor without a sign-in account")
        << u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r3', 'A', 'p3', "
           "'proprietor', 1)"_s
        << true;
    // Differs from the second row only in is_active, so it isolates that condition. The next two
    // rows do the same for school and role.
    QTest::newRow("a withdrawn proprietor row")
        << u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r2', 'A', 'p2', "
           "'proprietor', 0)"_s
        << false;
    QTest::newRow("another school's proprietor")
        << u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r2', 'B', 'p2', "
           "'proprietor', 1)"_s
        << false;
    QTest::newRow("another person as principal")
        << u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r2', 'A', 'p2', "
           "'principal', 1)"_s
        << false;
}

void TestAuthCurrentPerson::separateProprietor()
{
    QFETCH(QString, later);
    QFETCH(bool, expected);
    // The auth id u1 ties p1 to the signed-in user. The other two are candidates for the other
    // proprietor, p3 having no sign-in account.
    execute(u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('p1', 'u1', 'Me'), ('p2', 'u2', 'Other'),"
            " ('p3', NULL, 'No Account')"_s);
    execute(u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
            " ('r1', 'A', 'p1', 'proprietor', 1), ('r0', 'A', 'p1', 'principal', 1)"_s);
    const auto scope = signedInScope();
    // Starts as true so that reaching false proves an answer came in. While an answer has no
    // value, valueOr(value) keeps the last one.
    bool value = true;
    const state::Subscription watching = scope->listen(separateProprietorProvider,
        [&](const state::AsyncValue<bool>& answer) { value = answer.valueOr(value); }, {.fireImmediately = true});
    // The starting answer must be in before the extra row is written, so that a later true can
    // come only from following the change.
    QTRY_COMPARE(value, false);
    if (!later.isEmpty())
        execute(later);
    QTRY_COMPARE(value, expected);

    async::runTask(authControllerProvider.notifier(*scope).signOut());
    QTRY_COMPARE(value, false);
}

void TestAuthCurrentPerson::currentPersonNeedsTheRowAndTheDatabase()
{
    const auto scope = signedInScope();
    // The marker "unread" differs from both an id and no id, so a value that was never delivered
    // cannot pass for an answer.
    std::optional<QString> person = u"unread"_s;
    bool answered = false;
    const state::Subscription watching = scope->listen(currentPersonIdProvider,
        [&](const state::AsyncValue<std::optional<QString>>& answer) {
            // Loading is skipped, so that "answered" means a finished lookup and not merely the
            // immediate first call.
            if (answer.isLoading())
                return;
            answered = true;
            person = answer.valueOr(std::nullopt);
        },
        {.fireImmediately = true});
    QTRY_VERIFY(answered);
    QCOMPARE(person, std::nullopt); // not synchronised yet

    // The row arriving by the sync is enough: the person is known without a new sign-in state.
    execute(u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('p1', 'u1', 'Me'), ('p2', 'u2', 'Other')"_s);
    QTRY_COMPARE(person, std::optional(u"p1"_s));

    async::runTask(authControllerProvider.notifier(*scope).signOut());
    QTRY_COMPARE(person, std::nullopt);

    // The row for p1 is still in the database, so the empty id below is due to the cleared flag
    // alone.
    local::powerSyncReady.resetForTesting();
    async::runTask(authControllerProvider.notifier(*scope).signIn(u"u1@school.cm"_s, u"secret"_s));
    QTRY_VERIFY(scope->read(authControllerProvider).is<Authenticated>());
    QCOMPARE(scope->read(currentPersonIdProvider).value(), std::nullopt); // the database is not ready
}

QTEST_GUILESS_MAIN(TestAuthCurrentPerson)
#include "test_auth_current_person.moc"

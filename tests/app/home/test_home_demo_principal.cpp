/*
 * Signs a demonstration account in through the real sign-in path and checks that the shell shows
 * that role's sections. The steps depend on each other: the server with its demonstration data, a
 * client for its address and key, the harness with that client as an override, and then the
 * sign-in through the scope's auth controller.
 */
#include "admin/administration.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/side_nav.h"
#include "features/home/presentation/top_bar.h"
#include "home_fixture.h"
#include "server.h"
#include "support/backend_fixture.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace quillora;

// The demonstration school's principal signs in against the local server and lands in the shell with the
// principal's sections.
class HomeDemoPrincipalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { home_test::setUpTheme(); }

    void principalSeesThePrincipalsSections()
    {
        // Declared first and so destroyed last, after the client and the shell that talk to it.
        backend::testing::BackendFixture server;
        const auto accounts = backend::initDemo(server.backend());
        QVERIFY(accounts && !accounts->empty());
        // Takes the first account to be the principal; the next line checks it, so that a new
        // order of accounts fails here and not at the section counts. The reference points into
        // accounts, which has to outlive it.
        const backend::DemoAccount& principal = accounts->front();
        QCOMPARE(principal.role, std::string("principal"));

        const session::BackendConfig config {
            QUrl(QString::fromStdString(server.backend().baseUrl())), QString::fromStdString(server.publicKey())};
        // The session is kept in memory, so no earlier run's sign-in is found, and tokens are not
        // refreshed in the background during the test.
        const auto client = std::make_shared<session::BackendClient>(config,
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        async::runTask(client->initialize());

        // The null repository makes the harness leave the auth provider alone. The stored false
        // asks for the full column.
        home_test::ShellHarness harness(
            nullptr, QSize(1280, 820), false, {}, {session::backendClientProvider.overrideWithValue(client)});
        async::runTask(
            auth::authControllerProvider.notifier(*harness.scope)
                .signIn(QString::fromStdString(principal.email), QString::fromStdString(principal.password)));
        // Frame and navigation are awaited together, because the checks below dereference
        // sideNav().
        QVERIFY(QTest::qWaitFor(
            [&] { return harness.shell->frame() == home::HomeShell::Frame::wide && harness.shell->sideNav(); }, 10000));
        const auth::QuilloraAuthState state = harness.scope->read(auth::authControllerProvider);
        const auth::Authenticated* user = state.authenticated();
        QVERIFY(user);
        QCOMPARE(auth::activeRolesOf(state), QStringList {u"principal"_s});

        QStringList labels;
        for (const home::NavItem& item : harness.shell->sideNav()->inputs().items)
            labels.append(item.label);
        // Computed with the kind the server gave the account, so the test does not assume one.
        QCOMPARE(labels.size(), home::allowedSections({u"principal"_s}, user->accountKind).size());
        QVERIFY(labels.contains(u"Fees"_s) && labels.contains(u"School"_s) && labels.contains(u"Settings"_s));
        QVERIFY(!harness.shell->topBar()->profileButton()->displayName().isEmpty());
        QVERIFY(QDir().mkpath(QStringLiteral(QUILLORA_TEST_ARTIFACTS)));
        // QImage and QPixmap do not create folders when saving, hence the mkpath before; the grab
        // is repeated until the file is written.
        QTRY_VERIFY(
            harness.window->grab().save(QStringLiteral(QUILLORA_TEST_ARTIFACTS) + u"/home_shell_demo_principal.png"_s));
    }
};

QTEST_MAIN(HomeDemoPrincipalTest)
#include "test_home_demo_principal.moc"

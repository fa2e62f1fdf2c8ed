// The start-up against the local server: the first screen (the bootstrap screen) comes before the saved sign-in is
// read and the local database opens, and the sign-in state follows once both are done; a database that fails to
// open and a preference store that cannot be read are logged and the first screen still comes; a screen that throws
// while it is built shows the crash screen and one "app_error" row reaches client_error_log; critical messages and
// errors nobody awaited are reported too; the media purge empties the media folder.
#include "app/root/quillora_app.h"
#include "app/root/startup.h"
#include "app/routes/app_routes.h"
#include "core/async/run.h"
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "core/router/router_view.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_error_view.h"
#include "data/error_log/error_reporter.h"
#include "data/media/media_purge.h"
#include "data/media/media_store.h"
#include "data/sync/local_ownership.h"
#include "features/bootstrap/presentation/bootstrap_screen.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;

namespace {

// Every message of the process while the test runs; the start-up's own handler passes them on to it. Never
// destroyed: Qt still logs while the process ends.
QStringList& logLines()
{
    static auto* lines = new QStringList;
    return *lines;
}

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logLines() << message;
}

bool logged(const QString& text)
{
    return std::any_of(logLines().begin(), logLines().end(), [&](const QString& line) { return line.contains(text); });
}

QCoro::Task<> openFine(std::shared_ptr<session::BackendClient>)
{
    co_return;
}

QCoro::Task<> openThrows(std::shared_ptr<session::BackendClient>)
{
    throw std::runtime_error("disk I/O error");
    co_return;
}

using backend::testing::BackendFixture;

// A client of the test server over `store`, its saved sign-in not read yet.
std::shared_ptr<session::BackendClient> unreadClientOf(
    BackendFixture* server, std::shared_ptr<session::SessionStore> store)
{
    return std::make_shared<session::BackendClient>(
        session::BackendConfig {
            QUrl(QString::fromStdString(server->backend().baseUrl())), QString::fromStdString(server->publicKey())},
        std::move(store), session::AuthOptions {.autoRefreshToken = false});
}

QCoro::Task<std::shared_ptr<session::BackendClient>> clientOf(BackendFixture* server)
{
    auto client = unreadClientOf(server, std::make_shared<session::InMemorySessionStore>());
    QCoro::Task<> restoring = client->initialize();
    co_await std::move(restoring);
    co_return client;
}

// Whether a held step may go on; shared by the steps of one start-up.
using Release = std::shared_ptr<bool>;

QCoro::Task<> heldUntil(Release release)
{
    while (!*release)
        co_await async::sleepFor(5ms);
}

// The system's secret store, slow to answer: reads wait for the release.
class HeldSessionStore : public session::InMemorySessionStore {
public:
    explicit HeldSessionStore(Release release)
        : m_release(std::move(release))
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QCoro::Task<> waiting = heldUntil(m_release);
        co_await std::move(waiting);
        QCoro::Task<std::optional<QString>> reading = InMemorySessionStore::read(key);
        co_return co_await std::move(reading);
    }

private:
    Release m_release;
};

// The standard steps on the test server, without the user's files: the database opens (or fails) as told and
// the preferences are the test's own.
app::StartupSteps serverSteps(BackendFixture* server)
{
    app::StartupSteps steps = app::StartupSteps::standard();
    steps.backend = [server] { return clientOf(server); };
    steps.registerPurges = {};
    steps.openDatabase = &openFine;
    steps.openPreferences = [] { return std::make_unique<QSettings>(u"Quillora"_s, u"StartupTest"_s); };
    return steps;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qInstallMessageHandler(&collect);
        m_server = std::make_unique<BackendFixture>();
    }
    void init()
    {
        logLines().clear();
        m_server->sql("DELETE FROM client_error_log");
        m_view = std::make_unique<QWidget>();
        m_view->resize(1280, 720);
    }
    void cleanup() { m_view.reset(); }

    void databaseFailureIsLoggedAndTheFirstScreenComes()
    {
        app::StartupSteps steps = serverSteps(m_server.get());
        steps.openDatabase = &openThrows;
        start(std::move(steps));
        QVERIFY(logged(u"PowerSync init failed (continuing without sync): disk I/O error\n"_s));
        QVERIFY(firstScreen());
    }

    void theFirstScreenComesBeforeTheSavedSignInAndTheDatabase_data()
    {
        QTest::addColumn<bool>("savedSignIn");
        QTest::addColumn<QString>("settledAt");
        QTest::newRow("signed out") << false << u"/sign-in"_s;
        QTest::newRow("a saved sign-in") << true << u"/home"_s;
    }
    void theFirstScreenComesBeforeTheSavedSignInAndTheDatabase()
    {
        QFETCH(bool, savedSignIn);
        QFETCH(QString, settledAt);
        const auto release = std::make_shared<bool>(false);
        auto store = std::make_shared<HeldSessionStore>(release);
        if (savedSignIn) {
            const std::string email = "saved." + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "@school.cm";
            m_server->signUp(email);
            const QJsonObject session = m_server->signIn(email);
            async::runTask(store->write(session::AuthOptions().storageKey,
                QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact))));
        }
        app::StartupSteps steps = serverSteps(m_server.get());
        steps.backend = [server = m_server.get(), store]() -> QCoro::Task<std::shared_ptr<session::BackendClient>> {
            co_return unreadClientOf(server, store);
        };
        const auto opened = std::make_shared<bool>(false);
        steps.openDatabase = [release, opened](std::shared_ptr<session::BackendClient>) -> QCoro::Task<> {
            QCoro::Task<> waiting = heldUntil(release);
            co_await std::move(waiting);
            *opened = true;
        };
        int framesAsked = 0;
        steps.firstFrame = [&framesAsked](QWidget*) -> QCoro::Task<> {
            ++framesAsked;
            co_return;
        };

        QCoro::Task<> starting = app::startApplication(m_view.get(), std::move(steps));
        QCOMPARE(framesAsked, 1);
        QTRY_VERIFY(qobject_cast<bootstrap::BootstrapScreen*>(currentPage()));
        // Neither the sign-in screen nor the shell while the saved sign-in and the database are still on their way.
        QTest::qWait(150);
        QVERIFY(qobject_cast<bootstrap::BootstrapScreen*>(currentPage()));
        QVERIFY(!*opened);

        *release = true;
        async::runTask(async::withTimeout(std::move(starting), 5s));
        QVERIFY(*opened);
        QTRY_COMPARE_WITH_TIMEOUT(currentLocation(), settledAt, 5000);
        QCOMPARE(qobject_cast<sign_in::SignInScreen*>(currentPage()) != nullptr, !savedSignIn);
        QCOMPARE(framesAsked, 1);
    }

    void unreadablePreferencesFallBackToAutomatic_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("opening throws") << 0 << u"preferences locked"_s;
        QTest::newRow("a folder in place of the file") << 1 << u"access"_s;
    }
    void unreadablePreferencesFallBackToAutomatic()
    {
        QFETCH(int, failure);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        app::StartupSteps steps = serverSteps(m_server.get());
        if (failure == 0) {
            steps.openPreferences
                = []() -> std::unique_ptr<QSettings> { throw std::runtime_error("preferences locked"); };
        } else {
            steps.openPreferences = [path = folder.path()] {
                auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
                settings->sync();
                return settings;
            };
        }
        start(std::move(steps));
        const auto line = std::find_if(logLines().begin(), logLines().end(), [](const QString& text) {
            return text.startsWith(u"Language preference unavailable (using automatic): "_s);
        });
        QVERIFY2(line != logLines().end(), qPrintable(logLines().join(u'\n')));
        QVERIFY2(line->contains(reason, Qt::CaseInsensitive), qPrintable(*line));
        QVERIFY(firstScreen());
    }

    void readablePreferencesLogNothing()
    {
        start(serverSteps(m_server.get()));
        QVERIFY(!logged(u"Language preference unavailable"_s));
        QVERIFY(!logged(u"PowerSync init failed"_s));
        QVERIFY(firstScreen());
    }

    void screenThatThrowsShowsTheCrashScreenAndIsReported()
    {
        start(serverSteps(m_server.get()));
        const router::PageFactory failing
            = routes::guardedPage([](const router::RouteState&) -> std::unique_ptr<QWidget> {
                  throw std::runtime_error("no such column: grade");
              });
        router::Router router({{u"/"_s, failing}});
        router::RouterView shown(router, m_view.get());
        auto* crash = qobject_cast<widgets::AppCrashScreen*>(shown.currentPage());
        QVERIFY(crash);
        QCOMPARE(crash->details(), u"no such column: grade"_s);
        QTRY_COMPARE_WITH_TIMEOUT(reportedErrors(), QStringList {u"app_error no such column: grade"_s}, 5000);
        quillora::testing::settle();
        QCOMPARE(reportedErrors().size(), 1);
    }

    void criticalMessagesAreReportedAfterThePreviousHandler()
    {
        start(serverSteps(m_server.get()));
        qCritical("painting failed");
        QVERIFY(logged(u"painting failed"_s));
        qWarning("only a warning");
        QTRY_COMPARE_WITH_TIMEOUT(reportedErrors(), QStringList {u"app_error painting failed"_s}, 5000);
    }

    void criticalMessagesOfOtherThreadsAreReported()
    {
        start(serverSteps(m_server.get()));
        std::unique_ptr<QThread> worker(QThread::create([] { qCritical("worker failed"); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(reportedErrors(), QStringList {u"app_error worker failed"_s}, 5000);
    }

    void errorsNobodyAwaitedAreReported()
    {
        start(serverSteps(m_server.get()));
        async::run([]() -> QCoro::Task<> {
            co_await async::sleepFor(1ms);
            throw std::runtime_error("lost connection");
        });
        QTRY_COMPARE_WITH_TIMEOUT(reportedErrors(), QStringList {u"app_error lost connection"_s}, 5000);
    }

    void mediaPurgeEmptiesTheMediaFolder()
    {
        const QDir folder(media::mediaFolder());
        QVERIFY(folder.mkpath(u"nested"_s));
        for (const QString& name : {u"3f2a"_s, u"nested/b"_s}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes");
        }
        media::registerMediaPurge();
        async::runTask(async::withTimeout(sync::runLocalPurges(), 5s));
        sync::resetOwnershipForTesting();
        QVERIFY(folder.exists());
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    void start(app::StartupSteps steps)
    {
        QCoro::Task<> starting = app::startApplication(m_view.get(), std::move(steps));
        async::runTask(async::withTimeout(std::move(starting), 5s));
    }

    // The root app shows a page of the router (the bootstrap screen, or where the sign-in state led), not
    // the crash screen.
    bool firstScreen() const
    {
        auto* root = m_view->findChild<app::QuilloraApp*>();
        QWidget* page = root ? root->routerView()->currentPage() : nullptr;
        return page && !qobject_cast<widgets::AppCrashScreen*>(page);
    }

    QWidget* currentPage() const
    {
        auto* root = m_view->findChild<app::QuilloraApp*>();
        return root ? root->routerView()->currentPage() : nullptr;
    }

    // The router's location, as the start-up logs it ("Showing /sign-in").
    QString currentLocation() const
    {
        for (auto line = logLines().crbegin(); line != logLines().crend(); ++line) {
            if (line->startsWith(u"Showing "_s))
                return line->sliced(8);
        }
        return {};
    }

    // "kind message" of every row of client_error_log, oldest first.
    QStringList reportedErrors()
    {
        return m_server->backend().database().read([](backend::Connection& connection) {
            QStringList rows;
            auto statement = connection.prepare("SELECT kind || ' ' || message FROM client_error_log ORDER BY rowid");
            while (statement.step())
                rows << QString::fromStdString(statement.text(0));
            return rows;
        });
    }

    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<QWidget> m_view;
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"

#include "app/root/startup.h"

#include "app/root/feature_pages.h"
#include "app/root/first_paint.h"
#include "app/root/quillora_app.h"
#include "app/root/system_text_scale.h"
#include "app/routes/app_routes.h"
#include "core/async/error_sink.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"
#include "core/platform/engine_access.h"
#include "core/router/router.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/backend_config.h"
#include "core/session/backend_error.h"
#include "core/state/provider_scope.h"
#include "core/theme/metrics.h"
#include "core/widgets/app_error_view.h"
#include "data/error_log/error_reporter.h"
#include "data/media/media_purge.h"
#include "data/sync/local_ownership.h"
#include "features/auth/presentation/startup_settled.h"
#include "quillora/engine/engine_api.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLayout>
#include <QLoggingCategory>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::app {

namespace {

Q_LOGGING_CATEGORY(startupLog, "quillora.app")

// The root scope lives for the whole process, like the root app in it. Never destroyed: the state module's own
// registries are gone by the time the process's statics are.
std::unique_ptr<state::ProviderScope>& rootScope()
{
    static auto* scope = new std::unique_ptr<state::ProviderScope>;
    return *scope;
}

std::shared_ptr<session::BackendClient>& startedClient()
{
    static std::shared_ptr<session::BackendClient> client;
    return client;
}

// Never destroyed: the message handler may still be called while the process ends.
AppErrorReport& installedReport()
{
    static auto* report = new AppErrorReport;
    return *report;
}

QtMessageHandler previousHandler = nullptr;

void forwardMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    if ((type == QtCriticalMsg || type == QtFatalMsg) && installedReport()) {
        const QString where
            = context.file ? QString::fromUtf8(context.file) + u':' + QString::number(context.line) : QString();
        const std::exception_ptr error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        // The report goes through the backend client, which lives on the application's thread: a message from
        // another thread (the database's workers, Qt's own) is reported from there.
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread()) {
            installedReport()(error, where);
        } else {
            QMetaObject::invokeMethod(
                application,
                [error, where] {
                    if (installedReport())
                        installedReport()(error, where);
                },
                Qt::QueuedConnection);
        }
    }
}

// The saved sign-in is restored once the first screen is up.
QCoro::Task<std::shared_ptr<session::BackendClient>> standardBackend()
{
    const session::BackendConfig config = co_await session::BackendConfig::resolve();
    co_return std::make_shared<session::BackendClient>(config);
}

QCoro::Task<> openSynchronisedDatabase(std::shared_ptr<session::BackendClient> client)
{
    QCoro::Task<> opening = sync::openPowerSyncDatabase(*client);
    co_await std::move(opening);
}

// The debug log names every screen location the window shows, from the first.
void followLocations(router::Router& router, QObject* context)
{
    qCInfo(startupLog).noquote() << u"Showing "_s + router.location();
    QObject::connect(&router, &router::Router::locationChanged, context,
        [](const QString& location) { qCInfo(startupLog).noquote() << u"Showing "_s + location; });
}

// The first frame asked of the engine, painted; at most a second when the window is not shown.
QCoro::Task<> showFirstFrame(QWidget* view)
{
    engine::EngineApi* engine = platform::engine();
    if (!engine)
        co_return;
    engine->scheduleFrame();
    QCoro::Task<> painted = firstPaintOf(view, std::chrono::seconds(1));
    co_await std::move(painted);
}

std::unique_ptr<QWidget> buildRoot()
{
    try {
        return std::make_unique<QuilloraApp>();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        async::reportError(error, u"root app"_s);
        return std::make_unique<widgets::AppCrashScreen>(async::describeException(error), true);
    }
}

} // namespace

StartupSteps StartupSteps::standard()
{
    StartupSteps steps;
    steps.backend = &standardBackend;
    steps.registerPurges = &media::registerMediaPurge;
    steps.openDatabase = &openSynchronisedDatabase;
    steps.openPreferences = [] { return std::make_unique<QSettings>(); };
    steps.errorReporter = &error_log::appErrorReporter;
    steps.firstFrame = &showFirstFrame;
    return steps;
}

QCoro::Task<> openLocalDatabase(std::function<QCoro::Task<>()> open)
{
    QString failure;
    try {
        QCoro::Task<> opening = open();
        co_await std::move(opening);
    } catch (...) {
        failure = async::describeException(std::current_exception());
    }
    if (!failure.isNull())
        qDebug().noquote() << u"PowerSync init failed (continuing without sync): "_s + failure + u"\n"_s;
}

namespace {

// A request that found no server: what working offline brings, nothing to report (the report would find no
// server either).
bool isOfflineFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const session::NetworkException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void installErrorHooks(AppErrorReport report)
{
    installedReport() = report;
    QtMessageHandler previous = qInstallMessageHandler(&forwardMessage);
    if (previous != &forwardMessage)
        previousHandler = previous;
    async::setErrorSink([report](std::exception_ptr error, const QString& context) {
        if (isOfflineFailure(error)) {
            qInfo().noquote() << "Offline, not reported:" << context << ":" << async::describeException(error);
            return;
        }
        qWarning().noquote() << "Unhandled error" << context << ":" << async::describeException(error);
        if (report)
            report(error, context);
    });
}

QCoro::Task<> startApplication(QWidget* view, StartupSteps steps)
{
    // Screens that fail to build show the crash screen from here on (the router's pages and the root app).
    QCoro::Task<std::shared_ptr<session::BackendClient>> connecting = steps.backend();
    std::shared_ptr<session::BackendClient> client = co_await std::move(connecting);
    // The sync module and the error reporter hold on to the client for the rest of the run.
    startedClient() = client;

    if (steps.registerPurges)
        steps.registerPurges();
    registerFeaturePages();

    const auto preferences = l10n::openLanguagePreferenceStore(steps.openPreferences);

    installErrorHooks(steps.errorReporter ? steps.errorReporter(client) : AppErrorReport());

    // The first screen comes before the saved sign-in and the local database: the sign-in state stays loading
    // (the router shows the bootstrap screen) until both are there.
    std::vector<state::Override> overrides;
    overrides.push_back(l10n::languagePreferenceStoreProvider.overrideWithValue(preferences));
    overrides.push_back(session::backendClientProvider.overrideWithValue(client));
    rootScope() = std::make_unique<state::ProviderScope>(std::move(overrides));
    state::ProviderScope& scope = *rootScope();
    auth::startupSettledProvider.set(scope, false);
    scope.attach(view);
    if (!view->layout()) {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    theme::setSystemTextScale(readSystemTextScale());
    std::unique_ptr<QWidget> root = buildRoot();
    root->setParent(view);
    view->layout()->addWidget(root.release());
    followLocations(*scope.read(routes::routerProvider), view);
    if (steps.firstFrame) {
        QCoro::Task<> shown = steps.firstFrame(view);
        co_await std::move(shown);
    }

    QCoro::Task<> restoring = client->initialize();
    co_await std::move(restoring);
    QCoro::Task<> opening = openLocalDatabase([open = steps.openDatabase, client] { return open(client); });
    co_await std::move(opening);
    auth::startupSettledProvider.set(scope, true);
}

} // namespace quillora::app

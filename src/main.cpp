#include "app/root/startup.h"
#include "core/async/error_sink.h"
#include "core/platform/engine_access.h"
#include "core/widgets/app_error_view.h"
#include "quillora/engine/engine_api.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QCoro::Task<> start(QPointer<QWidget> view)
{
    QString failure;
    try {
        QCoro::Task<> starting = quillora::app::startApplication(view, quillora::app::StartupSteps::standard());
        co_await std::move(starting);
    } catch (...) {
        failure = quillora::async::describeException(std::current_exception());
    }
    // A start-up that could not finish still shows why, in English: the language is not known yet.
    if (!failure.isNull() && view) {
        qWarning().noquote() << "Start-up failed:" << failure;
        if (!view->layout())
            new QVBoxLayout(view);
        view->layout()->addWidget(new quillora::widgets::AppCrashScreen(failure, true, view));
    }
    // The first screen is in the view: its frame is the one the host shows its window on.
    if (quillora::engine::EngineApi* engine = quillora::platform::engine(); engine && view)
        engine->scheduleFrame();
}

} // namespace

// The application's entry point, called by the host's engine with the view to build into. The command line
// the host was given is not read.
extern "C" Q_DECL_EXPORT bool quillora_app_main(quillora::engine::EngineApi* engine)
{
    QWidget* view = engine ? engine->rootView() : nullptr;
    if (!view)
        return false;
    quillora::platform::setEngine(engine);
    // Preferences and application folders are named after the application.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    start(QPointer<QWidget>(view));
    return true;
}

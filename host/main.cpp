#include "engine/engine_project.h"
#include "platform/system_theme.h"
#include "window/command_line.h"
#include "window/engine_host_window.h"
#include "window/window_geometry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QSettings>

#include <memory>

int main(int argc, char** argv)
{
    // The arguments belong to the application: read them before Qt sees any, and give Qt none.
    std::vector<std::string> arguments = quillora::host::processArguments(argc, argv);
    quillora::host::attachConsole();
    quillora::host::initializeCom();

    static int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // Start-up measurements: the first frame is told with the time since here (the program's own work).
    QElapsedTimer started;
    started.start();
    application.setProperty("quillora.startedAtMs", started.msecsSinceReference());
    QApplication::setQuitOnLastWindowClosed(false);
    // What the application reads as its installed version, as the Windows version resource gives it.
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));

    auto project = quillora::engine::EngineProject::fromDataFolder(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    project.entrypointArguments = std::move(arguments);

    auto window = std::make_unique<quillora::host::EngineHostWindow>(project);
    // The first time, the window takes its place from the screen's available area; later, the place it had when
    // the program last ended (Qt keeps it on a screen that is there).
    QSettings place(QStringLiteral("Quillora"), QStringLiteral("Window"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!window->openAt(QStringLiteral("Quillora"),
            quillora::host::defaultWindowRect(screen ? screen->availableGeometry() : QRect())))
        return 1;
    window->restoreGeometry(place.value(QStringLiteral("geometry")).toByteArray());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application,
        [&place, &window] { place.setValue(QStringLiteral("geometry"), window->saveGeometry()); });
    window->setQuitWhenClosed(true);
    const int result = QApplication::exec();
    quillora::host::uninitializeCom();
    window.reset();
    return result;
}

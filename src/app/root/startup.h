#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class QSettings;
class QWidget;

namespace quillora::session {
class BackendClient;
}

namespace quillora::app {

// Sends a failure to the error log as an "app_error" row, without waiting.
using AppErrorReport = std::function<void(std::exception_ptr error, const QString& stackTrace)>;

// What the start-up runs, step by step; tests replace the steps they look at.
struct StartupSteps {
    // The backend client; the start-up restores its saved sign-in after the first screen (a client that has
    // restored it already keeps it).
    std::function<QCoro::Task<std::shared_ptr<session::BackendClient>>()> backend;
    // Registers the per-user purges (the media cache's) before the database opens.
    std::function<void()> registerPurges;
    // Opens the local database of this device, synchronised through the client.
    std::function<QCoro::Task<>(std::shared_ptr<session::BackendClient>)> openDatabase;
    // The user's settings, for the language preference.
    std::function<std::unique_ptr<QSettings>()> openPreferences;
    // The error reporter on the backend client.
    std::function<AppErrorReport(std::shared_ptr<session::BackendClient>)> errorReporter;
    // Asks for the frame that shows the first screen in `view` and waits until it is painted; the saved sign-in
    // and the local database come after it.
    std::function<QCoro::Task<>(QWidget* view)> firstFrame;

    static StartupSteps standard();
};

// Opens the local database; a failure is logged as "PowerSync init failed (continuing without sync): ", the
// error, a line break and what is known of where it came from, and the start-up goes on.
QCoro::Task<> openLocalDatabase(std::function<QCoro::Task<>()> open);

// Sends Qt's critical and fatal messages (after the handler installed before) and the exceptions nobody awaited
// to `report`.
void installErrorHooks(AppErrorReport report);

// The whole start-up: the root app inside `view` in the root scope, with the chosen language store, then (its
// first frame asked for) the saved sign-in restored and the local database opened, after which the sign-in
// state leaves loading.
QCoro::Task<> startApplication(QWidget* view, StartupSteps steps);

} // namespace quillora::app

#pragma once

#include "core/session/backend_client.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillora::error_log {

// What a discarded or stuck write adds to its report.
struct DiscardedWriteDetails {
    std::optional<QString> detail; // sent as it is
    std::optional<QString> payload; // the text form of the write's data; only its column names are sent
};

// Sends diagnostic rows to the backend table `client_error_log`: uncaught errors of the application ("app_error")
// and writes the upload gave up on or keeps retrying ("sync_discard"). Best-effort: a report that cannot be sent
// is written to the debug log and lost; nothing is retried or kept on the device. Of a write only the names of
// its columns leave the device. Cheap: make one per report.
//
// Nothing inside waits on `this` once the insert is under way, so a temporary reporter may start a report:
//     async::run(ErrorReporter(client).reportAppError(error, trace));
class ErrorReporter {
public:
    explicit ErrorReporter(session::BackendClient& client);

    QCoro::Task<> reportAppError(std::exception_ptr error, std::optional<QString> stackTrace);
    QCoro::Task<> reportDiscardedWrite(
        QString code, QString message, QString op, QString rowId, QString table, DiscardedWriteDetails details = {});

    // The stack trace as sent: at most 400 UTF-16 units, a longer one cut there and ended with "…".
    static std::optional<QString> _clip(const std::optional<QString>& text);
    // "columns: " and the payload's column names, unique and sorted; "columns unavailable" when none is found;
    // none for no payload or an empty one.
    static std::optional<QString> _columnsOnly(const std::optional<QString>& payload);
    // The operating system's name as the rows carry it ("windows" on Windows).
    static QString _platform();

private:
    // Inserts `row` with the platform and the application version; any failure is only logged.
    static QCoro::Task<> _send(QPointer<session::BackendClient> client, QJsonObject row);

    QPointer<session::BackendClient> m_client;
};

// The start-up's hook: reports each error as an "app_error" row without waiting. Never throws.
using AppErrorReport = std::function<void(std::exception_ptr error, const QString& stackTrace)>;
AppErrorReport appErrorReporter(std::shared_ptr<session::BackendClient> client);

// Starts one discarded-write report without waiting; never throws (a failure is logged).
void sendDiscardedWrite(session::BackendClient& client, QString code, QString message, QString op, QString rowId,
    QString table, DiscardedWriteDetails details = {});

// The upload connector's reporter: takes the connector's record of a refused or stuck write (any struct with
// code, message, op, rowId, table, detail and payload) and reports it without waiting.
//     std::make_shared<SupabaseConnector>(client, url, error_log::discardedWriteReporter(client))
inline auto discardedWriteReporter(session::BackendClient& client)
{
    return [client = QPointer<session::BackendClient>(&client)](const auto& write) {
        if (client) {
            sendDiscardedWrite(*client, write.code, write.message, write.op, write.rowId, write.table,
                DiscardedWriteDetails {write.detail, write.payload});
        }
    };
}

} // namespace quillora::error_log

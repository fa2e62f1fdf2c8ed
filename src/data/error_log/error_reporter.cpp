/*
 * Records app errors and discarded sync writes as rows in the backend's client_error_log table.
 * The two report methods each build the row for their kind, and _send adds platform and version,
 * inserts it and logs a failure instead of raising it. The free functions at the end are the entry
 * points for callers that do not wait: they run a report through detached.
 */
#include "data/error_log/error_reporter.h"

#include "core/async/error_sink.h"

#include <QDebug>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::error_log {

namespace {

constexpr qsizetype clipLength = 400;

QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue userOrNull(const std::optional<QString>& id)
{
    // An empty id counts as no user, whereas orNull keeps an empty text as it is.
    return id && !id->isEmpty() ? QJsonValue(*id) : QJsonValue(QJsonValue::Null);
}

void logFailure(std::exception_ptr error)
{
    qDebug().noquote() << u"error reporter could not report: "_s + async::describeException(error);
}

// Runs a report to its end on its own; whatever it raises is logged, never handed on (not even to the error
// sink, which would report it again).
QCoro::Task<> detached(std::function<QCoro::Task<>()> report)
{
    try {
        // The function object is a by-value parameter and so lives in this coroutine's frame. That
        // keeps the lambda's captures alive while its own coroutine is suspended.
        co_await report();
    } catch (...) {
        logFailure(std::current_exception());
    }
}

} // namespace

ErrorReporter::ErrorReporter(session::BackendClient& client)
    : m_client(&client)
{
}

QCoro::Task<> ErrorReporter::reportAppError(std::exception_ptr error, std::optional<QString> stackTrace)
{
    std::optional<QString> userId;
    if (m_client) {
        if (const auto user = m_client->auth().currentUser())
            userId = user->id;
    }
    QJsonObject row;
    row.insert(u"kind"_s, u"app_error"_s);
    row.insert(u"auth_user_id"_s, userOrNull(userId));
    row.insert(u"message"_s, async::describeException(error));
    // Without a stack trace the detail is stored as null.
    row.insert(u"detail"_s, orNull(_clip(stackTrace)));
    co_await _send(m_client, std::move(row));
}

QCoro::Task<> ErrorReporter::reportDiscardedWrite(
    QString code, QString message, QString op, QString rowId, QString table, DiscardedWriteDetails details)
{
    std::optional<QString> userId;
    if (m_client) {
        if (const auto session = m_client->auth().currentSession())
            userId = session->user.id;
    }
    QJsonObject row;
    row.insert(u"kind"_s, u"sync_discard"_s);
    row.insert(u"auth_user_id"_s, userOrNull(userId));
    row.insert(u"person_id"_s, QJsonValue::Null);
    row.insert(u"school_id"_s, QJsonValue::Null);
    row.insert(u"table_name"_s, table);
    row.insert(u"op"_s, op);
    row.insert(u"row_id"_s, rowId);
    row.insert(u"code"_s, code);
    row.insert(u"message"_s, message);
    row.insert(u"detail"_s, orNull(details.detail));
    // The payload is cut down to column names here; the detail goes in unclipped, unlike a stack
    // trace.
    row.insert(u"payload"_s, orNull(_columnsOnly(details.payload)));
    co_await _send(m_client, std::move(row));
}

QCoro::Task<> ErrorReporter::_send(QPointer<session::BackendClient> client, QJsonObject row)
{
    row.insert(u"platform"_s, _platform());
    row.insert(u"app_version"_s, u"dev"_s);
    std::exception_ptr failure;
    try {
        // A client that is gone takes the same path as a failed insert: it ends as a debug line,
        // and the awaiting caller carries on normally.
        if (!client)
            throw std::runtime_error("no backend client");
        co_await client->from(u"client_error_log"_s).insert(row).execute();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(failure);
}

std::optional<QString> ErrorReporter::_clip(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    if (text->size() <= clipLength)
        return text;
    // The ellipsis comes on top of the limit: 400 characters stay as they are, 401 become 400 and
    // the ellipsis.
    return text->left(clipLength) + QChar(0x2026);
}

std::optional<QString> ErrorReporter::_columnsOnly(const std::optional<QString>& payload)
{
    if (!payload || payload->isEmpty())
        return std::nullopt;
    // Matches a word directly followed by a colon, so {name: Ada, age: 9} gives "columns: age,
    // name". In {"name": 1} a quote stands between the two, nothing matches and the result is
    // "columns unavailable".
    static const QRegularExpression name(u"([A-Za-z_][A-Za-z0-9_]*):"_s);
    QSet<QString> seen;
    QStringList names;
    for (auto it = name.globalMatch(*payload); it.hasNext();) {
        const QString column = it.next().captured(1);
        // The set drops repeats, so a column found in several places is listed once.
        if (!seen.contains(column)) {
            seen.insert(column);
            names << column;
        }
    }
    if (names.isEmpty())
        return u"columns unavailable"_s;
    // QString compares UTF-16 code units: upper-case letters come before lower-case ones.
    std::sort(names.begin(), names.end());
    return u"columns: "_s + names.join(u", "_s);
}

QString ErrorReporter::_platform()
{
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#elif defined(Q_OS_LINUX)
    return u"linux"_s;
#else
    // The named systems are chosen at compile time; elsewhere the kernel's name is asked for at
    // run time.
    return QSysInfo::kernelType();
#endif
}

AppErrorReport appErrorReporter(std::shared_ptr<session::BackendClient> client)
{
    // The callback shares ownership of the client, so the client lives at least as long as the
    // callback. Each report takes its own copy as well and can finish after the callback is gone.
    return [client](std::exception_ptr error, const QString& stackTrace) {
        const std::optional<QString> trace = stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace);
        detached([client, error, trace]() -> QCoro::Task<> {
            if (!client)
                co_return;
            co_await ErrorReporter(*client).reportAppError(error, trace);
        });
    };
}

void sendDiscardedWrite(session::BackendClient& client, QString code, QString message, QString op, QString rowId,
    QString table, DiscardedWriteDetails details)
{
    // There is only a reference to the client here, so the report holds a QPointer, which turns
    // null if the client is deleted, and ends quietly in that case. The texts are copied, since
    // the caller does not wait.
    detached([client = QPointer(&client), code, message, op, rowId, table, details]() -> QCoro::Task<> {
        if (!client)
            co_return;
        co_await ErrorReporter(*client).reportDiscardedWrite(code, message, op, rowId, table, details);
    });
}

} // namespace quillora::error_log

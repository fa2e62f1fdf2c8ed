/*
 * Uploads queued local writes to the backend's REST interface and gives the sync connection its
 * credentials. Each upload takes one transaction, sends its entries in order and completes it. A
 * failure that may pass is thrown on with the transaction still queued, while a refusal for good
 * is recorded in sync_failure and the transaction completed all the same. Patches with a version
 * or update time are first weighed against the server's row. A token refresh runs in the
 * background, and a flag shared with it makes requests for credentials wait until it is over.
 */
#include "data/sync/supabase_connector.h"

#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/async/timeout.h"
#include "core/session/backend_client.h"
#include "core/session/backend_error.h"
#include "core/session/table_query.h"
#include "core/utils/uuid.h"
#include "data/local/crud.h"
#include "data/local/database.h"
#include "quillora_domain/sync/upload_batch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

namespace quillora::sync {

namespace {

Q_LOGGING_CATEGORY(lcUpload, "quillora.sync.upload")

constexpr qint64 stuckReportMicroseconds = 300'000'000;

// Gives none for a null, a missing value or anything but text, so the conflict policy is told of
// no time at all.
std::optional<domain::UtcTimestamp> timestampOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return domain::UtcTimestamp::parse(value.toString());
}

// Local data and JSON bring numbers in different variant types, a JSON one possibly as a double,
// so all of these count; a version held as text does not.
std::optional<qint64> versionOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

QString typeNameOf(std::exception_ptr error)
{
    try {
        // An exception_ptr shows its type only when thrown again. The first matching handler wins,
        // so the general ones must stay last.
        std::rethrow_exception(error);
    } catch (const session::NetworkException&) {
        return u"NetworkException"_s;
    } catch (const session::BackendException&) {
        return u"BackendException"_s;
    } catch (const std::exception&) {
        return u"Exception"_s;
    } catch (...) {
        return u"Error"_s;
    }
}

QString valueText(const QVariant& value)
{
    // A null variant can still have a type, so this test comes first; otherwise a null bool would
    // read as false.
    if (value.isNull() || !value.isValid())
        return u"null"_s;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    return value.toString();
}

} // namespace

QString operationText(const local::CrudEntry& entry)
{
    return u"UpdateType."_s + local::updateTypeName(entry.op);
}

QString payloadText(const QVariantMap& data)
{
    QStringList parts;
    // The map runs in key order: a score of 12 and a null remark give {remark: null, score: 12},
    // whichever was set first.
    for (auto it = data.begin(); it != data.end(); ++it)
        parts << it.key() + u": "_s + valueText(it.value());
    return u"{"_s + parts.join(u", "_s) + u"}"_s;
}

// The client is kept as a reference and must outlive the connector. The reporter may be empty, so
// test it before each call.
SupabaseConnector::SupabaseConnector(session::BackendClient& client, QUrl endpoint, Reporter reporter)
    : m_client(client)
    , m_endpoint(std::move(endpoint))
    , m_reporter(std::move(reporter))
{
}

QCoro::Task<std::optional<SyncCredentials>> SupabaseConnector::fetchCredentials()
{
    const auto pending = m_refreshPending;
    // Without this wait the pull loop, which asks again after a 401, could get the refused token
    // once more. The refresh's own timeout bounds the wait.
    while (*pending)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    const auto session = m_client.auth().currentSession();
    if (!session)
        co_return std::nullopt;
    co_return SyncCredentials {m_endpoint, session->accessToken};
}

void SupabaseConnector::invalidateCredentials()
{
    // A 401 can come from the pull as well as from the write checkpoint; one refresh serves both.
    if (*m_refreshPending)
        return;
    *m_refreshPending = true;
    // The flag is set before the task starts, so the next request for credentials already waits.
    // The task captures the flag and not the connector, which a disconnect may drop meanwhile.
    async::run(
        [pending = m_refreshPending, auth = &m_client.auth()]() -> QCoro::Task<> {
            // Errors are swallowed so that the flag is cleared either way; left set, it would hold
            // up fetchCredentials for good.
            try {
                co_await async::withTimeout(auth->refreshSession(), std::chrono::seconds(5));
            } catch (...) {
            }
            *pending = false;
        },
        u"credential refresh"_s);
}

QCoro::Task<> SupabaseConnector::uploadData(local::Database& database)
{
    const auto transaction = co_await database.getNextCrudTransaction();
    if (!transaction)
        co_return;
    const auto& entries = transaction->crud();
    std::size_t index = 0;
    // A handler cannot co_await, so the refusal is carried out of the try and recorded below.
    std::optional<session::RestException> refusal;
    // The rows this transaction deletes are kept by the server as one batch.
    const QByteArray batch = utils::newUuid().toLatin1();
    try {
        // A retry starts again at the first entry, even when some were accepted before. Each
        // operation names its row by id, so a repeat meets the same row.
        for (; index < entries.size(); ++index)
            co_await send(entries[index], batch);
        co_await transaction->complete();
        co_return;
    } catch (const session::RestException& error) {
        // Any other code leaves the transaction uncompleted, and the upload loop tries it again
        // after its delay.
        if (!domain::isFatalResponseCode(error.code())) {
            _reportStuck(error.code(), error.message());
            throw;
        }
        refusal = error;
    } catch (...) {
        const auto error = std::current_exception();
        const QString type = typeNameOf(error);
        const QString text = async::describeException(error);
        _reportStuck(u"unhandled"_s, type + u": "_s + text);
        // When complete() is what failed, every entry was sent and the index is past the last one.
        if (index < entries.size()) {
            qCDebug(lcUpload).noquote() << u"UPLOAD FAILED ("_s + type + u") on "_s + entries[index].table + u"/"_s
                    + operationText(entries[index]) + u": "_s + text;
        }
        throw;
    }
    // Refused for good: the refused entry and those after it leave the queue with their transaction, each on
    // record so the sync banner can show them.
    co_await _recordFailure(database, entries[index], *refusal, refusal->code());
    // With three entries and the second refused, the first stays on the server, the second is
    // recorded with the server's code and the third as skipped.
    for (std::size_t skipped = index + 1; skipped < entries.size(); ++skipped) {
        const session::RestException notSent(
            0, u"skipped"_s, u"Not sent: an earlier write of the same transaction was refused"_s);
        co_await _recordFailure(database, entries[skipped], notSent, u"skipped"_s);
    }
    // Completed last, so a stop while recording leaves the transaction queued.
    co_await transaction->complete();
}

QCoro::Task<> SupabaseConnector::send(const local::CrudEntry& entry, const QByteArray& batch)
{
    switch (entry.op) {
    case local::UpdateType::put: {
        QJsonObject row = QJsonObject::fromVariantMap(entry.opData.value_or(QVariantMap {}));
        // The entry holds the id apart from its data; insert replaces any id found there. A put
        // without data sends the id alone.
        row.insert(u"id"_s, entry.id);
        co_await m_client.from(entry.table).upsert(row).execute();
        co_return;
    }
    case local::UpdateType::patch:
        co_await _patchWithConcurrencyCheck(entry);
        co_return;
    case local::UpdateType::delete_: {
        const auto query
            = m_client.from(entry.table).remove().eq(u"id"_s, entry.id).header(domain::kUploadBatchHeader, batch);
        co_await query.execute();
        co_return;
    }
    }
}

QCoro::Task<> SupabaseConnector::_patchWithConcurrencyCheck(const local::CrudEntry& entry)
{
    const QVariantMap data = entry.opData.value_or(QVariantMap {});
    // Captures by reference, so its task must finish within this call; each use below awaits it at
    // once.
    const auto update = [&]() -> QCoro::Task<> {
        co_await m_client.from(entry.table).update(QJsonObject::fromVariantMap(data)).eq(u"id"_s, entry.id).execute();
    };
    // With neither field there is nothing to compare, and the extra request is spared.
    if (!data.contains(u"version"_s) && !data.contains(u"updated_at"_s)) {
        co_await update();
        co_return;
    }
    std::optional<QJsonObject> server;
    try {
        server = co_await m_client.from(entry.table)
                     .select(u"version,updated_at"_s)
                     .eq(u"id"_s, entry.id)
                     .limit(1)
                     .maybeSingle();
    } catch (...) {
        // A failed lookup counts as no row found: the patch goes out unchecked, and an error of
        // its own reaches uploadData.
        server.reset();
    }
    if (!server) {
        co_await update();
        co_return;
    }
    const auto record = m_policy.resolve(entry.table, entry.id, timestampOf(data.value(u"updated_at"_s)),
        timestampOf(server->value(u"updated_at").toVariant()), versionOf(data.value(u"version"_s)),
        versionOf(server->value(u"version").toVariant()));
    if (record.outcome != domain::ConflictOutcome::apply)
        _logConflict(record);
    // Returning without an error counts as sent, so the entry leaves the queue and the next
    // publish rebuilds the row from the server's copy.
    if (record.outcome == domain::ConflictOutcome::keepServer)
        co_return;
    co_await update();
}

QCoro::Task<> SupabaseConnector::_recordFailure(
    local::Database& database, const local::CrudEntry& entry, const session::RestException& error, const QString& code)
{
    const QString table = entry.table.isEmpty() ? u"?"_s : entry.table;
    const QString op = operationText(entry);
    const QString rowId = entry.id.isEmpty() ? u"?"_s : entry.id;
    const QString detail = error.details().isEmpty() ? u"null"_s : error.details();
    const QString payload = entry.opData ? payloadText(*entry.opData) : QString();
    // The failure belongs to the account whose write it was: the one signed in while its queue uploads.
    const std::optional<session::Session> session = m_client.auth().currentSession();
    // Stored as NULL when nobody is signed in.
    const QVariant account = session ? QVariant(session->user.id) : QVariant();
    // An error here is swallowed so that uploadData can still complete the transaction. The
    // reporter is called only once the row was inserted.
    try {
        const local::Params values {utils::newUuid(), table, op, rowId, code, error.message(), detail, payload,
            async::clock().now().toUTC().toString(Qt::ISODateWithMs), account};
        co_await database.execute(u"INSERT INTO sync_failure (id, table_name, op, row_id, code, message, detail, "
                                  "payload, at, account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            values);
        qCDebug(lcUpload).noquote() << u"SYNC DISCARDED "_s + table + u"/"_s + op + u" "_s + code + u": "_s
                + error.message();
        // An entry without data is reported with no payload, while the table gets an empty text.
        if (m_reporter) {
            m_reporter({code, error.message(), op, rowId, table, detail,
                entry.opData ? std::optional<QString>(payload) : std::nullopt});
        }
    } catch (...) {
    }
}

void SupabaseConnector::_reportStuck(const QString& code, const QString& text)
{
    const QDateTime now = async::clock().now();
    // One limit for all codes: 299,999 ms after the last report is 299,999,000 microseconds and
    // still silent, 300,000 ms reports again. What fails in between is not reported later.
    if (m_lastStuckReport && m_lastStuckReport->msecsTo(now) * 1000 < stuckReportMicroseconds)
        return;
    m_lastStuckReport = now;
    if (m_reporter) {
        m_reporter({code, u"Upload is failing and being retried: "_s + text, u"retrying"_s, QString(),
            u"upload_queue"_s, std::nullopt, std::nullopt});
    }
}

void SupabaseConnector::_logConflict(const domain::ConflictRecord& record)
{
    qCDebug(lcUpload).noquote() << u"[sync] "_s + record.toString();
}

} // namespace quillora::sync

/*
 * Reads the state of uploads from the local database as live streams: how many changes still wait,
 * and which ones failed for an account. Each new query result is mapped to plain values, and
 * clearing deletes the account's failure rows.
 */
#include "features/sync_status/data/sync_failures.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

// Only a null takes the fallback; a stored empty text stays empty.
QString textOr(const QVariant& value, const QString& fallback)
{
    return value.isNull() ? fallback : value.toString();
}

SyncFailure failureOf(const local::Row& row)
{
    return {textOr(row[u"table_name"], u"?"_s), textOr(row[u"op"], u"?"_s), textOr(row[u"code"], {}),
        textOr(row[u"message"], {}), textOr(row[u"detail"], {}), textOr(row[u"at"], {})};
}

} // namespace

const state::Provider<state::AsyncValue<int>> pendingUploadsProvider
    = state::provider([](state::Ref& ref) -> state::AsyncValue<int> {
          // A closed database counts as nothing pending, and no query is started on it.
          if (!local::powerSyncReady)
              return state::AsyncValue<int>::data(0);
          // PowerSync keeps local changes in ps_crud until they are uploaded.
          return ref.stream(
              state::liveStream(local::powerSyncDb->watch(u"SELECT COUNT(*) AS n FROM ps_crud"_s))
                  .map([](const local::ResultSet& rows) { return rows.isEmpty() ? 0 : rows.first()[u"n"].toInt(); }));
      });

state::Stream<QList<SyncFailure>> watchSyncFailures(QString accountId)
{
    // The database must already be open. With 60 failures stored, the newest 50 are listed.
    return state::liveStream(
        local::powerSyncDb->watch(u"SELECT table_name, op, code, message, detail, at FROM sync_failure "
                                  "WHERE account_id = ? ORDER BY at DESC LIMIT 50"_s,
            {std::move(accountId)}))
        .map([](const local::ResultSet& rows) {
            QList<SyncFailure> failures;
            failures.reserve(rows.size());
            for (const local::Row& row : rows)
                failures << failureOf(row);
            return failures;
        });
}

QCoro::Task<> clearSyncFailures(QString accountId)
{
    // Taken by value, the account id stays alive in the coroutine until the delete has finished.
    const local::Params account {std::move(accountId)};
    co_await local::powerSyncDb->execute(u"DELETE FROM sync_failure WHERE account_id = ?"_s, account);
}

} // namespace quillora::sync_status

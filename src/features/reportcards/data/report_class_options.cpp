#include "features/reportcards/data/report_class_options.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

QList<NamedOption> namedOptions(const local::ResultSet& rows)
{
    QList<NamedOption> options;
    options.reserve(rows.size());
    for (const local::Row& row : rows)
        options.append({row[u"id"].toString(), row[u"name"].toString()});
    return options;
}

} // namespace

state::Stream<QList<NamedOption>> ReportClassOptions::watchClasses(QString schoolId) const
{
    return repositories::liveListOrEmpty<NamedOption>([&] {
        return state::liveStream(local::powerSyncDb->watch(
                                     u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s, {schoolId}))
            .map(namedOptions);
    });
}

QCoro::Task<QList<NamedOption>> ReportClassOptions::termSequences(QString termId) const
{
    if (!local::powerSyncReady)
        co_return {};
    auto reading = local::powerSyncDb->getAll(
        u"SELECT id, name FROM sequence WHERE term_id = ? ORDER BY sort_order"_s, {std::move(termId)});
    const local::ResultSet rows = co_await reading;
    co_return namedOptions(rows);
}

QCoro::Task<std::optional<OwnRecord>> ReportClassOptions::ownRecord(QString schoolId, QString authUserId) const
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT id, current_sub_class_id FROM student WHERE school_id = ? AND auth_user_id = ? LIMIT 1"_s,
        {std::move(schoolId), std::move(authUserId)});
    const std::optional<local::Row> row = co_await reading;
    if (!row)
        co_return std::nullopt;
    const QVariant subClass = (*row)[u"current_sub_class_id"];
    OwnRecord record {(*row)[u"id"].toString(), std::nullopt};
    if (!subClass.isNull() && !subClass.toString().isEmpty())
        record.subClassId = subClass.toString();
    co_return record;
}

} // namespace quillora::reportcards

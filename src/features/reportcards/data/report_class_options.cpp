/*
 * Runs the small read-only queries behind the choices of the report cards page and maps their rows
 * to plain option values. The class list is a live stream, while the other methods read once when
 * called. Those one-off reads test powerSyncReady before they touch the database and answer an
 * empty value when it is not open, so an empty answer can mean either no rows or no database.
 */
#include "features/reportcards/data/report_class_options.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Keeps the row order, so the ORDER BY of the calling query decides how the picker is sorted.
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
        // Each result of the watched query goes through namedOptions as a whole, so the stream
        // carries full lists and not single changes.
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

QCoro::Task<QList<ViewerClass>> ReportClassOptions::viewerClasses(QString schoolId) const
{
    if (!local::powerSyncReady)
        co_return {};
    // The inner join leaves out a class whose level row is missing, although watchClasses still
    // lists it. The level order comes first, so classes of one level stand together unless two
    // levels share an order value.
    auto reading
        = local::powerSyncDb->getAll(u"SELECT sc.id, sc.name, sc.level_id, l.name AS level_name FROM sub_class "
                                     "sc JOIN level l ON l.id = sc.level_id WHERE sc.school_id = ? ORDER BY "
                                     "l.order_index, sc.name"_s,
            {std::move(schoolId)});
    const local::ResultSet rows = co_await reading;
    QList<ViewerClass> classes;
    classes.reserve(rows.size());
    for (const local::Row& row : rows) {
        classes.append({row[u"id"].toString(), row[u"level_id"].toString(), row[u"level_name"].toString(),
            row[u"name"].toString()});
    }
    co_return classes;
}

QCoro::Task<QHash<QString, QString>> ReportClassOptions::studentCodes(QString classId) const
{
    if (!local::powerSyncReady)
        co_return {};
    auto reading = local::powerSyncDb->getAll(
        u"SELECT id, student_code FROM student WHERE current_sub_class_id = ?"_s, {std::move(classId)});
    const local::ResultSet rows = co_await reading;
    QHash<QString, QString> codes;
    // A pupil without a code still gets an entry, with an empty text, so a missing key means that
    // the pupil is not in this class.
    for (const local::Row& row : rows)
        codes.insert(row[u"id"].toString(), row[u"student_code"].toString());
    co_return codes;
}

QCoro::Task<std::optional<OwnRecord>> ReportClassOptions::ownRecord(QString schoolId, QString authUserId) const
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    auto reading = local::powerSyncDb->getOptional(
        u"SELECT id, current_sub_class_id FROM student WHERE school_id = ? AND auth_user_id = ? LIMIT 1"_s,
        {std::move(schoolId), std::move(authUserId)});
    const std::optional<local::Row> row = co_await reading;
    // None here means that the user has no pupil record in this school, or that the database is
    // closed; a pupil without a class is answered below with a record.
    if (!row)
        co_return std::nullopt;
    const QVariant subClass = (*row)[u"current_sub_class_id"];
    OwnRecord record {(*row)[u"id"].toString(), std::nullopt};
    // NULL and an empty text both count as no class, so a subClassId that is set is never empty.
    if (!subClass.isNull() && !subClass.toString().isEmpty())
        record.subClassId = subClass.toString();
    co_return record;
}

} // namespace quillora::reportcards

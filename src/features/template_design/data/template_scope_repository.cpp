/*
 * Turns live queries on the local database into streams of a school's levels and classes. Each
 * watch method hands liveListOrEmpty a function that opens the query and maps every result set to
 * a complete new list, so a listener replaces its list rather than patching it.
 */
#include "features/template_design/data/template_scope_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

// A NULL column becomes an empty text, so the lists do not tell a missing value from an empty one.
QString textOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

state::Stream<QList<TemplateLevel>> TemplateScopeRepository::watchLevels(QString schoolId) const
{
    // The database is dereferenced inside this function, not when watchLevels is called; the
    // school id is captured by value so that the function owns its copy.
    return repositories::liveListOrEmpty<TemplateLevel>([schoolId] {
        const local::Params params {schoolId};
        auto query = local::powerSyncDb->watch(
            u"SELECT id, name FROM level WHERE school_id = ? ORDER BY order_index"_s, params);
        return state::liveStream(std::move(query)).map([](const local::ResultSet& rows) {
            QList<TemplateLevel> levels;
            levels.reserve(rows.size());
            for (const local::Row& row : rows)
                levels.append({row[u"id"].toString(), textOf(row[u"name"])});
            return levels;
        });
    });
}

state::Stream<QList<TemplateClass>> TemplateScopeRepository::watchClasses(QString schoolId) const
{
    return repositories::liveListOrEmpty<TemplateClass>([schoolId] {
        const local::Params params {schoolId};
        auto query = local::powerSyncDb->watch(
            u"SELECT id, name, level_id FROM sub_class WHERE school_id = ? ORDER BY name"_s, params);
        return state::liveStream(std::move(query)).map([](const local::ResultSet& rows) {
            QList<TemplateClass> classes;
            classes.reserve(rows.size());
            // The fields are filled by position as id, level id, name, which differs from the
            // column order of the SELECT.
            for (const local::Row& row : rows)
                classes.append({row[u"id"].toString(), textOf(row[u"level_id"]), textOf(row[u"name"])});
            return classes;
        });
    });
}

bool TemplateScopeRepository::isReady()
{
    return local::powerSyncReady;
}

} // namespace quillora::template_design

/*
 * Keeps a statement's latest rows and error, and asks the database for a new run through the event
 * loop.
 */
#include "data/local/live_query.h"

#include "data/local/database.h"

#include <QMetaObject>

namespace quillora::local {

LiveQuery::LiveQuery(Database* database, QString sql, Params params, const QStringList& triggerTables)
    : m_database(database)
    , m_sql(std::move(sql))
    , m_params(std::move(params))
{
    for (const auto& table : triggerTables)
        m_triggerTables.insert(table.toLower());
    m_tables = m_triggerTables;
}

LiveQuery::~LiveQuery()
{
    if (m_database)
        m_database->forget(this);
}

void LiveQuery::schedule()
{
    // Requests made while a run is pending collapse into it.
    if (m_runPending || !m_database)
        return;
    m_runPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_database)
                m_database->runLiveQuery(this);
        },
        Qt::QueuedConnection);
}

void LiveQuery::deliver(ResultSet rows, QSet<QString> readTables)
{
    // The tables read replace the earlier set, so the trigger tables are joined in again each
    // time.
    m_tables = readTables.unite(m_triggerTables);
    m_result = std::move(rows);
    m_hasResult = true;
    m_error = nullptr;
    Q_EMIT resultReady(m_result);
}

void LiveQuery::fail(std::exception_ptr error)
{
    // The last good rows stay, so hasResult() can be true beside an error.
    m_error = error;
    Q_EMIT errorOccurred(error);
}

} // namespace quillora::local

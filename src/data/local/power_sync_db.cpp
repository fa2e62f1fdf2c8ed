#include "data/local/power_sync_db.h"

namespace quillora::local {

Database& DatabaseHandle::get() const
{
    if (!m_database)
        throw DatabaseStateError("powerSyncDb is not initialised");
    return *m_database;
}

void DatabaseHandle::assign(std::shared_ptr<Database> database)
{
    if (m_database)
        throw DatabaseStateError("powerSyncDb is already initialised");
    if (!database)
        throw DatabaseStateError("powerSyncDb cannot be assigned an empty handle");
    m_database = std::move(database);
}

} // namespace quillora::local

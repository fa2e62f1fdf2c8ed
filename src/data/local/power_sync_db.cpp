#include "data/local/power_sync_db.h"

#include "data/local/local_school_language_source.h"

namespace quillora::local {

namespace {

// A program that holds the device's database reads schools' language settings from it.
[[maybe_unused]] const bool kSchoolLanguageFromDevice = [] {
    l10n::installSchoolLanguageSource(&l10n::deviceSchoolLanguageSource);
    return true;
}();

} // namespace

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

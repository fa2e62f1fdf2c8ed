/*
 * Picks the store from the connection setting: a PostgreSQL URL opens that database, any other
 * text is ignored and opens the data folder's SQLite file.
 */
#include "db/open_database.h"

#include "db/pg_database.h"
#include "db/sqlite_database.h"

namespace quillora::backend {

bool isPostgresUrl(const std::string& location)
{
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::filesystem::path sqliteStoreIn(const std::filesystem::path& dataDir)
{
    return dataDir / "backend.sqlite3";
}

std::unique_ptr<Database> openDatabase(const std::string& location, const std::filesystem::path& dataDir)
{
    if (isPostgresUrl(location))
        return std::make_unique<PgDatabase>(location);
    return std::make_unique<SqliteDatabase>(sqliteStoreIn(dataDir));
}

} // namespace quillora::backend

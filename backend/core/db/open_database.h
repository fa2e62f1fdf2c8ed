#pragma once

#include "db/database.h"

#include <filesystem>
#include <string>

namespace quillora::backend {

// Whether a connection setting names a PostgreSQL database (postgresql://… or postgres://…).
bool isPostgresUrl(const std::string& location);

// The SQLite file of a data folder.
std::filesystem::path sqliteStoreIn(const std::filesystem::path& dataDir);

// The store a connection setting names: a PostgreSQL database, or else (empty) the SQLite file of the data folder.
std::unique_ptr<Database> openDatabase(const std::string& location, const std::filesystem::path& dataDir);

} // namespace quillora::backend

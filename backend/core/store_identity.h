#pragma once

#include <filesystem>

namespace quillora::backend {

class Database;

// Ties a data folder to the one store its stored files and keys belong to. Each store holds a random identity of
// its own (made on its first start, and carried along when a SQLite store is copied into a database); the folder
// keeps the identity of the store it first served. A server whose store is another one is refused the folder:
// the files there name another store's rows. Throws std::runtime_error naming the folder.
void claimDataFolder(Database& database, const std::filesystem::path& folder);

} // namespace quillora::backend

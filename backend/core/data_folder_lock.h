#pragma once

#include <filesystem>

namespace quillora::backend {

// Who may use a data folder beside this server. A folder that holds the store (the SQLite file) serves one server
// alone: SQLite allows one writing process, and the folder's sessions and limits would otherwise be kept apart.
// Servers whose store is a database elsewhere share their folder (keys and stored files) with each other, and
// only with each other: never with a server keeping its SQLite store there.
enum class FolderUse {
    storeInside, // one server alone
    storeElsewhere, // shared with the other servers of the same database
};

// Held from before the store is opened until the server ends; the lock goes with the process, so a crash leaves
// nothing to clean up.
class DataFolderLock {
public:
    // Creates the folder when missing and takes the lock; throws std::runtime_error naming the folder (and the
    // other server's process when known) when a server holds it that may not share it.
    DataFolderLock(const std::filesystem::path& folder, FolderUse use);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace quillora::backend

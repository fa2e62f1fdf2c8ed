#pragma once

#include <filesystem>

namespace quillora::backend {

// One server per data folder: its sessions, second factors and limits live in the folder's store, and two
// servers writing one store each from its own memory would disagree. Held from before the store is opened until
// the server ends; the lock goes with the process, so a crash leaves nothing to clean up.
class DataFolderLock {
public:
    // Creates the folder when missing and takes the lock; throws std::runtime_error naming the folder (and the
    // other server's process when known) when another server holds it.
    explicit DataFolderLock(const std::filesystem::path& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace quillora::backend

/*
 * Guards a data folder with an flock on backend.lock, exclusive or shared depending on where the
 * store lives. The winner writes its process number into the file, so that a refused server can
 * name the holder.
 */
#include "data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quillora::backend {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder, FolderUse use)
{
    std::error_code error;
    // A failure here is left to surface in open(), which reports it.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / "backend.lock";
    // Opened without O_TRUNC, since emptying the file before holding the lock would erase the
    // holder's number.
    m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    const bool alone = use == FolderUse::storeInside;
    if (::flock(m_fd, (alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // Saved at once, because pread() and close() may overwrite errno.
        const int reason = errno;
        char pid[32] = {};
        const ssize_t count = ::pread(m_fd, pid, sizeof pid - 1, 0);
        ::close(m_fd);
        // The destructor does not run when the constructor throws, so the descriptor is closed by
        // hand here.
        m_fd = -1;
        if (reason != EWOULDBLOCK)
            throw std::runtime_error("cannot lock " + file.string() + ": " + std::strerror(reason));
        std::string holder(pid, std::size_t(std::max<ssize_t>(count, 0)));
        // Keeps the leading digits, so "1234\n" gives "1234"; an unreadable file gives an empty
        // holder.
        holder = holder.substr(0, holder.find_first_not_of("0123456789"));
        throw std::runtime_error("the data folder " + folder.string() + " is in use by another quillora-backend"
            + (holder.empty() ? std::string() : " (process " + holder + ")")
            + (alone ? "; stop it first or start this one with another --data folder"
                     : " that keeps its store in it; servers on one database share a folder only with each other"));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter number would leave digits of a longer one behind. Among sharing
    // servers the latest start is recorded.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(m_fd, pid.data(), pid.size(), 0);
    }
}

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quillora::backend

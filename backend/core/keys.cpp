/*
 * Loads the token secret and the public key from the data folder, creating what is missing. The
 * secret must be settled first, because the public key is checked against it and minted again when
 * it does not verify. Several servers may start on one folder: writeNewFile lets the first one
 * win, and the others read what it wrote. Other keys are computed from the secret on demand and
 * not stored.
 */
#include "keys.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"

#include <QJsonObject>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillora::backend {

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // writeNewFile ends the file with a newline that is no part of the key. A file that cannot be
    // opened reads as an empty string.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Writes a new file with the given permissions, whole or not at all: another server starting on the same folder
// sees either no file or all of it. Answers false when the file exists already (that server made it first).
bool writeNewFile(const std::filesystem::path& path, const std::string& content, mode_t mode)
{
    const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temporary.c_str());
    // The process id in the name keeps servers apart, and O_EXCL makes sure the file is new, since
    // the mode applies only on creation.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot create " + temporary.string());
    const std::string line = content + '\n';
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::fsync(fd);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
    // link fails when the target exists, where rename would replace it and discard the other
    // server's key.
    const bool made = ::link(temporary.c_str(), path.c_str()) == 0;
    // Kept before unlink, which may change errno.
    const int reason = errno;
    ::unlink(temporary.c_str());
    if (!made && reason != EEXIST)
        throw std::runtime_error("cannot create " + path.string());
    return made;
}

} // namespace

Keys Keys::loadOrCreate(const std::filesystem::path& dataDir)
{
    std::filesystem::create_directories(dataDir);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    const auto secretPath = dataDir / "jwt_secret";
    const auto publicPath = dataDir / "public_key";
    if (!std::filesystem::exists(secretPath)) {
        std::filesystem::remove(publicPath);
        // 32 bytes become 64 hex characters. The answer is not needed, since the file is read
        // below whoever wrote it.
        writeNewFile(secretPath, hexEncode(randomBytes(32)), S_IRUSR | S_IWUSR);
    }
    struct stat info { };
    if (::stat(secretPath.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
        ::chmod(secretPath.c_str(), S_IRUSR | S_IWUSR);

    Keys keys;
    keys.m_secret = readFile(secretPath);
    if (keys.m_secret.size() < 32)
        throw std::runtime_error(secretPath.string() + " is too short to be a token secret");
    if (std::filesystem::exists(publicPath))
        keys.m_publicKey = readFile(publicPath);
    // A missing, expired or differently signed public key all end here and are replaced.
    if (verifyJwt(keys.m_publicKey, keys.m_secret, unixNow()).status != JwtStatus::valid) {
        const std::int64_t now = unixNow();
        const std::string fresh = signJwt(
            {{QLatin1String("iss"), QLatin1String("supabase")}, {QLatin1String("role"), QLatin1String("anon")},
                {QLatin1String("iat"), double(now)}, {QLatin1String("exp"), double(now + 10ll * 365 * 24 * 3600)}},
            keys.m_secret);
        std::filesystem::remove(publicPath);
        // When another server was first, its key is taken, so both hand out the one in the file.
        keys.m_publicKey
            = writeNewFile(publicPath, fresh, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) ? fresh : readFile(publicPath);
    }
    return keys;
}

std::string Keys::derived(const std::string& purpose) const
{
    // The same purpose gives the same key as long as the secret stays; a new secret changes every
    // derived key.
    return hmacSha256(m_secret, "quillora-backend/" + purpose);
}

} // namespace quillora::backend

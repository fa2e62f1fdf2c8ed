#include "keys.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"

#include <QJsonObject>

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
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Writes a new file with the given permissions; fails when it already exists.
void writeNewFile(const std::filesystem::path& path, const std::string& content, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string());
    const std::string line = content + '\n';
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::fsync(fd);
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path.string());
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
    if (verifyJwt(keys.m_publicKey, keys.m_secret, unixNow()).status != JwtStatus::valid) {
        const std::int64_t now = unixNow();
        keys.m_publicKey = signJwt(
            {{QLatin1String("iss"), QLatin1String("supabase")}, {QLatin1String("role"), QLatin1String("anon")},
                {QLatin1String("iat"), double(now)}, {QLatin1String("exp"), double(now + 10ll * 365 * 24 * 3600)}},
            keys.m_secret);
        std::filesystem::remove(publicPath);
        writeNewFile(publicPath, keys.m_publicKey, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    }
    return keys;
}

std::string Keys::derived(const std::string& purpose) const
{
    return hmacSha256(m_secret, "quillora-backend/" + purpose);
}

} // namespace quillora::backend

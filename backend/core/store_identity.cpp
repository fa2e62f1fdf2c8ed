/*
 * Compares the identity row in the database with a one-line file in the data folder and throws
 * when they differ. The database side is settled first, because a folder without an identity takes
 * over that one.
 */
#include "store_identity.h"

#include "crypto/encoding.h"
#include "db/database.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace quillora::backend {

namespace {

constexpr const char* folderFile = "store-identity";

std::string storeIdentity(Database& database)
{
    return database.write([](Connection& connection) {
        connection.exec("CREATE TABLE IF NOT EXISTS store_identity (id INTEGER PRIMARY KEY CHECK (id = 1), "
                        "identity TEXT NOT NULL)");
        // On later starts the conflict drops the new random value, so the select below reads the
        // identity made first.
        connection.prepare("INSERT INTO store_identity (id, identity) VALUES (1, ?1) ON CONFLICT (id) DO NOTHING")
            .bindAll({randomUuid()})
            .run();
        const auto identity = connection.scalar("SELECT identity FROM store_identity WHERE id = 1");
        return identity ? std::get<std::string>(*identity) : std::string();
    });
}

std::string readFirstLine(const std::filesystem::path& file)
{
    // A missing or empty file gives an empty string, not an error.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The folder's identity: the one it holds, or `identity` when it holds none yet. Written beside and linked into
// place, so two servers starting at once on a new folder agree on the first one's.
std::string folderIdentity(const std::filesystem::path& folder, const std::string& identity)
{
    const std::filesystem::path file = folder / folderFile;
    if (std::filesystem::exists(file))
        return readFirstLine(file);
    // The process number keeps two servers on one machine from writing the same draft.
    const std::filesystem::path written = folder / (std::string(folderFile) + "." + std::to_string(::getpid()));
    {
        std::ofstream out(written, std::ios::trunc);
        out << identity << '\n';
        if (!out.flush())
            throw std::runtime_error("cannot write " + written.string());
    }
    // Linking fails when the name exists, where a rename would replace it; the loser then reads
    // the winner's identity.
    const bool linked = ::link(written.c_str(), file.c_str()) == 0;
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    return linked ? identity : readFirstLine(file);
}

} // namespace

void claimDataFolder(Database& database, const std::filesystem::path& folder)
{
    const std::string identity = storeIdentity(database);
    const std::string claimed = folderIdentity(folder, identity);
    // On a fresh folder both values are equal, so the first start passes.
    if (claimed != identity)
        throw std::runtime_error("the data folder " + folder.string() + " belongs to another store (" + claimed
            + "; this server's store is " + identity
            + "): its stored files are that store's; give each store a folder of its own");
}

} // namespace quillora::backend

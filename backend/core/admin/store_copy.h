#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillora::backend {

// One table as each store holds it: its rows and a digest of every value of every row in row order.
struct TableComparison {
    std::string table;
    std::int64_t sourceRows = 0;
    std::int64_t targetRows = -1; // -1: the table is missing there
    std::string sourceDigest;
    std::string targetDigest;

    bool agrees() const { return sourceRows == targetRows && sourceDigest == targetDigest; }
};

struct StoreComparison {
    std::vector<TableComparison> tables;

    bool agrees() const;
    // One line per table: rows and digest on each side and whether they agree, then the verdict.
    std::string report() const;
};

// The copy cannot start: the target is not empty, or the source is missing. Nothing was written.
class CopyRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A postgresql:// address as it may be shown: the password (in the address or as a parameter) replaced by ***.
std::string shownAddress(const std::string& url);

// Copies the server's SQLite file into the PostgreSQL database at `url`, which must hold no table yet: the
// server's tables are set up there as a server on it would set them up, then every row of every table of the file
// is copied in one transaction (with its row number), and both stores are compared. Throws CopyRefused before
// writing anything when the database is not empty, SqlError when a row does not fit (nothing is kept then).
StoreComparison copyStore(const std::filesystem::path& sqliteFile, const std::string& url);

// Compares every table of the SQLite file with the same table of the PostgreSQL database.
StoreComparison compareStores(const std::filesystem::path& sqliteFile, const std::string& url);

} // namespace quillora::backend

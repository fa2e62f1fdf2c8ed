#pragma once

#include <memory>
#include <string>

namespace quillora::test {

// A database of its own on the throw-away PostgreSQL cluster that scripts/with-postgres starts (found through
// QUILLORA_TEST_POSTGRES), dropped again at the end. Without that cluster there is none, and the tests of the
// PostgreSQL store skip.
class ScratchPostgres {
public:
    // An empty database, or one that already holds the server's tables (copied from a database of the cluster's
    // made once for all tests: copying a database is many times quicker than creating its tables again).
    enum class Layout { empty, server };

    explicit ScratchPostgres(Layout layout = Layout::empty);
    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    bool available() const { return !m_url.empty(); }
    // The postgresql:// URL of the new database.
    const std::string& url() const { return m_url; }

private:
    std::string m_admin;
    std::string m_name;
    std::string m_url;
};

// The database a test's server keeps its store in when the tests run on PostgreSQL (QUILLORA_TEST_STORE=postgresql
// beside scripts/with-postgres), or nothing when they run on SQLite. Throws when PostgreSQL is asked for and no
// cluster is there.
std::unique_ptr<ScratchPostgres> testStoreDatabase();

// Whether this is a test's PostgreSQL entry (QUILLORA_TEST_STORE=postgresql), where the tests that need a cluster
// run; the entry on SQLite leaves them to it, so that no two copies of them load the machine at once.
bool postgresqlEntry();

} // namespace quillora::test

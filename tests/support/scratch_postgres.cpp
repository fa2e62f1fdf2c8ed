/*
 * Creates a database per ScratchPostgres object on a running cluster and drops it with the object.
 * For the server layout the tables are built once in a template database, under a lock shared by
 * the test processes, and then copied; the template must therefore be complete before CREATE
 * DATABASE names it. An empty m_url marks an object without a database, for available() and the
 * destructor alike.
 */
#include "scratch_postgres.h"

#include "catalog/catalog.h"
#include "db/open_database.h"
#include "db/pg_database.h"
#include "schema_setup.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace quillora::test {
namespace {

constexpr const char* serverLayout = "scratch_server_layout";
// The advisory lock under which the first test process of a run makes the server's layout.
constexpr const char* layoutLock = "74031";

// Replaces all that follows the last slash, so ".../postgres" with "scratch_812_1" gives
// ".../scratch_812_1".
std::string databaseUrl(const std::string& admin, const std::string& name)
{
    return admin.substr(0, admin.rfind('/') + 1) + name;
}

// The cluster's database of the server's tables, made by the first test that asks for it; the others wait for it.
void makeServerLayout(backend::PgConnection& admin, const std::string& adminUrl)
{
    // Runs under the lock, so a process that waited finds the finished layout here and returns.
    if (!admin.rows(std::string("SELECT 1 FROM pg_database WHERE datname = '") + serverLayout + "'").empty())
        return;
    const std::string building = std::string(serverLayout) + "_building";
    // Clears what a build that broke off halfway left behind.
    admin.run("DROP DATABASE IF EXISTS " + building);
    admin.run("CREATE DATABASE " + building);
    {
        // The block lets go of the database before the rename, which PostgreSQL refuses while
        // sessions are connected to it.
        const auto database
            = backend::openDatabase(databaseUrl(adminUrl, building), std::filesystem::temp_directory_path());
        database->write(
            [](backend::Connection& connection) { backend::setUpSchema(connection, backend::Catalog::standard()); });
    }
    // Named for use only once it is whole.
    admin.run("ALTER DATABASE " + building + " RENAME TO " + serverLayout);
}

void ensureServerLayout(const std::string& adminUrl)
{
    backend::PgConnection admin(adminUrl);
    // Blocks until the lock is free. Advisory locks count within one database, so the processes
    // must all connect to the same admin database to exclude each other.
    admin.run(std::string("SELECT pg_advisory_lock(") + layoutLock + ")");
    try {
        makeServerLayout(admin, adminUrl);
    } catch (...) {
        admin.run(std::string("SELECT pg_advisory_unlock(") + layoutLock + ")");
        throw;
    }
    admin.run(std::string("SELECT pg_advisory_unlock(") + layoutLock + ")");
}

} // namespace

ScratchPostgres::ScratchPostgres(Layout layout)
{
    const char* cluster = std::getenv("QUILLORA_TEST_POSTGRES");
    if (!cluster || !*cluster)
        return;
    m_admin = cluster;
    static std::atomic<int> made = 0;
    // The process id keeps parallel test processes apart, the counter the objects within one: the
    // second in process 812 is "scratch_812_2".
    m_name = "scratch_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    if (layout == Layout::server)
        ensureServerLayout(m_admin);
    backend::PgConnection(m_admin).run("CREATE DATABASE " + m_name
        + (layout == Layout::server ? std::string(" TEMPLATE ") + serverLayout + " STRATEGY FILE_COPY" : ""));
    m_url = databaseUrl(m_admin, m_name);
}

ScratchPostgres::~ScratchPostgres()
{
    if (m_url.empty())
        return;
    try {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        backend::PgConnection(m_admin).run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The cluster goes with the run anyway.
    }
}

bool postgresqlEntry()
{
    const char* store = std::getenv("QUILLORA_TEST_STORE");
    return store && std::string(store) == "postgresql";
}

std::unique_ptr<ScratchPostgres> testStoreDatabase()
{
    if (!postgresqlEntry())
        return nullptr;
    auto database = std::make_unique<ScratchPostgres>(ScratchPostgres::Layout::server);
    if (!database->available())
        throw std::runtime_error("QUILLORA_TEST_STORE=postgresql needs the cluster of scripts/with-postgres");
    return database;
}

} // namespace quillora::test

#include "scratch_postgres.h"

#include "db/pg_database.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace quillora::test {

ScratchPostgres::ScratchPostgres()
{
    const char* cluster = std::getenv("QUILLORA_TEST_POSTGRES");
    if (!cluster || !*cluster)
        return;
    m_admin = cluster;
    static std::atomic<int> made = 0;
    m_name = "scratch_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    backend::PgConnection(m_admin).run("CREATE DATABASE " + m_name);
    m_url = m_admin.substr(0, m_admin.rfind('/') + 1) + m_name;
}

ScratchPostgres::~ScratchPostgres()
{
    if (m_url.empty())
        return;
    try {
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
    auto database = std::make_unique<ScratchPostgres>();
    if (!database->available())
        throw std::runtime_error("QUILLORA_TEST_STORE=postgresql needs the cluster of scripts/with-postgres");
    return database;
}

} // namespace quillora::test

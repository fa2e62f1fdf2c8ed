#pragma once

// The store a benchmark's server keeps its data in: the SQLite file of its data folder, or a fresh database of the
// PostgreSQL cluster scripts/bench starts (QUILLORA_TEST_POSTGRES names it), dropped again at the end.
#include "db/pg_database.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace quillora::bench {

inline bool clusterAtHand()
{
    const char* cluster = std::getenv("QUILLORA_TEST_POSTGRES");
    return cluster && *cluster;
}

inline const char* storeName(bool postgresql)
{
    return postgresql ? "PostgreSQL" : "SQLite";
}

class BenchStore {
public:
    explicit BenchStore(bool postgresql)
    {
        if (!postgresql || !clusterAtHand())
            return;
        m_admin = std::getenv("QUILLORA_TEST_POSTGRES");
        static int made = 0;
        m_name = "bench_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        backend::PgConnection(m_admin).run("CREATE DATABASE " + m_name);
        m_url = m_admin.substr(0, m_admin.rfind('/') + 1) + m_name;
    }
    ~BenchStore()
    {
        if (!m_url.empty())
            backend::PgConnection(m_admin).run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

    // The server's `database` setting: empty for SQLite.
    const std::string& database() const { return m_url; }

private:
    std::string m_admin;
    std::string m_name;
    std::string m_url;
};

} // namespace quillora::bench

#pragma once

#include "data/local/database.h"

#include <memory>

namespace quillora::local {

// The process-wide slot of the local database handle: assigned exactly once; reading it before, or
// assigning it again, raises DatabaseStateError.
class DatabaseHandle {
public:
    constexpr DatabaseHandle() = default;
    DatabaseHandle(const DatabaseHandle&) = delete;
    DatabaseHandle& operator=(const DatabaseHandle&) = delete;

    Database& get() const;
    Database* operator->() const { return &get(); }
    Database& operator*() const { return get(); }
    bool isAssigned() const { return m_database != nullptr; }

    void assign(std::shared_ptr<Database> database);
    DatabaseHandle& operator=(std::shared_ptr<Database> database)
    {
        assign(std::move(database));
        return *this;
    }

    // Test fixtures only: empties the slot so that the next test can assign its own database.
    void resetForTesting() { m_database.reset(); }

private:
    std::shared_ptr<Database> m_database;
};

// A process-wide flag that starts false and, once set, stays true.
class ReadyFlag {
public:
    constexpr ReadyFlag() = default;
    ReadyFlag(const ReadyFlag&) = delete;
    ReadyFlag& operator=(const ReadyFlag&) = delete;

    operator bool() const { return m_set; }
    void set() { m_set = true; }
    // Test fixtures only.
    void resetForTesting() { m_set = false; }

private:
    bool m_set = false;
};

// The local database of the device, opened once at start-up.
inline DatabaseHandle powerSyncDb;
// True once powerSyncDb has opened with the schema applied.
inline ReadyFlag powerSyncReady;

} // namespace quillora::local

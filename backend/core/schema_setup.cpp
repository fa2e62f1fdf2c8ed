/*
 * Brings a database up to the layout the server needs. It reads which tables and columns are
 * there, hands that picture to the catalogue, which answers with the statements to run, and then
 * creates the tables the server keeps for itself, such as those of sign-in, storage, reset codes
 * and payments. Everything runs on the connection it is given. On PostgreSQL the lock taken first
 * lasts until the transaction ends, so the caller must already be inside the transaction that
 * covers the whole setup.
 */
#include "schema_setup.h"

#include "auth/factor_guard.h"
#include "catalog/catalog.h"
#include "db/database.h"
#include "service/claim_tries.h"
#include "service/rate_limiter.h"

namespace quillora::backend {

namespace {

// Each statement carries IF NOT EXISTS, so running the list again changes nothing once the tables
// and indexes exist. For the same reason a column added to one of these texts reaches new
// databases only: a table that is already there keeps the columns it has.
const char* const internalTables[] = {
    "CREATE TABLE IF NOT EXISTS auth_user (id TEXT PRIMARY KEY NOT NULL, email TEXT NOT NULL UNIQUE, "
    "password_hash TEXT NOT NULL, user_metadata TEXT NOT NULL DEFAULT '{}', app_metadata TEXT NOT NULL DEFAULT '{}', "
    "email_confirmed_at TEXT, last_sign_in_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS auth_session (id TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL, "
    "aal TEXT NOT NULL DEFAULT 'aal1', factor_id TEXT, amr TEXT NOT NULL DEFAULT '[]', created_at TEXT NOT NULL, "
    "refreshed_at TEXT)",
    "CREATE INDEX IF NOT EXISTS auth_session_user_idx ON auth_session (user_id)",
    "CREATE TABLE IF NOT EXISTS auth_refresh_token (token_hash TEXT PRIMARY KEY NOT NULL, session_id TEXT NOT NULL, "
    "revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS auth_refresh_token_session_idx ON auth_refresh_token (session_id)",
    // What a rotated refresh token was replaced by (sealed), for answering a retry within the reuse interval.
    "CREATE TABLE IF NOT EXISTS auth_refresh_successor (token_hash TEXT PRIMARY KEY NOT NULL, "
    "session_id TEXT NOT NULL, successor TEXT NOT NULL, rotated_unix INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS auth_refresh_successor_session_idx ON auth_refresh_successor (session_id)",
    "CREATE TABLE IF NOT EXISTS auth_factor (id TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL, "
    "friendly_name TEXT NOT NULL DEFAULT '', factor_type TEXT NOT NULL, status TEXT NOT NULL, secret TEXT NOT NULL, "
    "created_at TEXT NOT NULL, created_unix INTEGER NOT NULL, updated_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS auth_factor_user_idx ON auth_factor (user_id)",
    "CREATE TABLE IF NOT EXISTS auth_challenge (id TEXT PRIMARY KEY NOT NULL, factor_id TEXT NOT NULL, "
    "created_unix INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS storage_object (id TEXT PRIMARY KEY NOT NULL, bucket TEXT NOT NULL, "
    "name TEXT NOT NULL, content_type TEXT, cache_control TEXT, size INTEGER NOT NULL, etag TEXT NOT NULL, "
    "owner TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, UNIQUE (bucket, name))",
    // Reset codes a school issued, as keyed digests; never reachable through the table interface.
    "CREATE TABLE IF NOT EXISTS password_reset_code (id TEXT PRIMARY KEY NOT NULL, user_id TEXT NOT NULL, "
    "code_hash TEXT NOT NULL, school_id TEXT, issued_by TEXT, created_unix INTEGER NOT NULL, "
    "expires_unix INTEGER NOT NULL, wrong_tries INTEGER NOT NULL DEFAULT 0, used_unix INTEGER, "
    "created_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS password_reset_code_user_idx ON password_reset_code (user_id)",
    // Payments started through the stand-in gateway (service/online_payments.h), shared by every server of the store.
    "CREATE TABLE IF NOT EXISTS payment_intent (id TEXT PRIMARY KEY NOT NULL, owner_uid TEXT NOT NULL, "
    "school_id TEXT NOT NULL, student_id TEXT NOT NULL, amount_minor INTEGER NOT NULL, schedule TEXT NOT NULL, "
    "step INTEGER NOT NULL DEFAULT 0, recorded INTEGER NOT NULL DEFAULT 0, created_unix INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS payment_intent_created_idx ON payment_intent (created_unix)",
};

} // namespace

void setUpSchema(Connection& connection, const Catalog& catalog)
{
    // Servers starting together on one PostgreSQL database set it up one after the other.
    if (connection.dialect() == SqlDialect::postgresql)
        connection.scalar("SELECT pg_advisory_xact_lock(7450164)");
    // Table names with their column names, as they stand before this run changes anything.
    std::map<std::string, std::vector<std::string>> existing;
    {
        Statement tables = connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        // Naming the key is enough to enter the table with an empty column list, which the next
        // loop fills.
        while (tables.step())
            existing[tables.text(0)];
    }
    // The list of tables is complete and its statement closed before the columns are asked for, so
    // the map does not grow while it is walked.
    for (auto& [table, columns] : existing) {
        Statement info = connection.prepare("SELECT name FROM pragma_table_info(?1)");
        info.bind(1, table);
        while (info.step())
            columns.push_back(info.text(0));
    }
    // The statements are worked out from the picture taken above, so nothing may alter a catalogue
    // table between that reading and this call.
    for (const auto& statement : catalog.migration(existing))
        connection.exec(statement);
    for (const char* statement : internalTables)
        connection.exec(statement);
    // These classes supply the text of their own tables; it runs here so that the tables exist
    // before a service first uses them.
    connection.exec(FactorGuard::tableStatement());
    connection.exec(ClaimTries::tableStatement());
    for (const char* statement : RateLimiter::tableStatements())
        connection.exec(statement);
}

} // namespace quillora::backend

/*
 * Gives SQLite two row-matching functions, one by regular expression and one by words. SQLite
 * calls them back while a statement steps, so each reports through the context it is given: 1 or 0
 * for a match, NULL for a missing input, or an error that ends the statement. The compiled pattern
 * is the only thing kept from one row to the next, and SQLite owns it.
 */
#include "db/sql_functions.h"

#include "db/pattern.h"
#include "db/statement_budget.h"
#include "db/text_search.h"

#include <string>
#include <string_view>

namespace quillora::backend {

namespace {

// SQLite calls this when it drops the kept pattern, so nothing else here may delete it.
void deletePattern(void* pattern)
{
    delete static_cast<Pattern*>(pattern);
}

// The view points into SQLite's own memory: use it within the current call only. A null pointer
// becomes an empty view.
std::string_view textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // The byte count is read after the text, since sqlite3_value_text may convert the value and
    // change its length.
    return text ? std::string_view(text, std::size_t(sqlite3_value_bytes(value))) : std::string_view();
}

// regexp_match(text, pattern, case_insensitive): the pattern is compiled once per statement and kept with it.
void regexpMatch(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // NULL is neither a match nor a mismatch, so a WHERE clause drops the row under NOT as well.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Each row may cost a long text's match: past the statement's time, no further row is matched.
    if (statement_budget::spent()) {
        // This code reaches the caller as SqlFault::interrupted, by way of sqliteFault.
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return;
    }
    auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 1));
    if (!pattern) {
        // SQLite's C code calls this function, so exceptions are turned into SQL errors here and
        // must not pass through it.
        try {
            pattern = new Pattern(textOf(arguments[1]), sqlite3_value_int(arguments[2]) != 0);
        } catch (const PatternError& error) {
            sqlite3_result_error(context, error.what(), -1);
            return;
        } catch (const std::bad_alloc&) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // Ownership passes to SQLite here, which may delete the pattern at once when memory is
        // short. Reading it back avoids using a freed pointer.
        sqlite3_set_auxdata(context, 1, pattern, &deletePattern);
        pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 1));
        if (!pattern) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    try {
        sqlite3_result_int(context, pattern->search(textOf(arguments[0])) ? 1 : 0);
    } catch (const PatternSubjectError& error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// text_search(document, query, operator): the word-by-word match of the text-search filters.
void textSearch(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        sqlite3_result_int(context,
            textSearchMatches(textOf(arguments[0]), textOf(arguments[1]), textQueryKindOf(textOf(arguments[2]))) ? 1
                                                                                                                 : 0);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

// Functions belong to one connection, so each new connection has to call this before it prepares
// statements that use them.
void registerSqlFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(
        db, "regexp_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &regexpMatch, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "text_search", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &textSearch, nullptr, nullptr, nullptr);
    // LIKE patterns are bounded too, so that their work and depth stay small.
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
}

} // namespace quillora::backend

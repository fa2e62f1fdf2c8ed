#include "db/sql_functions.h"

#include <regex>
#include <string>

namespace quillora::backend {

namespace {

void deleteRegex(void* regex)
{
    delete static_cast<std::regex*>(regex);
}

void regexpMatch(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* regex = static_cast<std::regex*>(sqlite3_get_auxdata(context, 1));
    if (!regex) {
        const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(arguments[1]));
        auto flags = std::regex::ECMAScript;
        if (sqlite3_value_int(arguments[2]))
            flags |= std::regex::icase;
        try {
            regex = new std::regex(pattern, flags);
        } catch (const std::regex_error&) {
            sqlite3_result_error(context, "invalid regular expression", -1);
            return;
        }
        sqlite3_set_auxdata(context, 1, regex, &deleteRegex);
        regex = static_cast<std::regex*>(sqlite3_get_auxdata(context, 1));
        if (!regex) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    sqlite3_result_int(context, std::regex_search(text, *regex) ? 1 : 0);
}

} // namespace

void registerSqlFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(
        db, "regexp_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &regexpMatch, nullptr, nullptr, nullptr);
}

} // namespace quillora::backend

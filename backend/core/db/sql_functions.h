#pragma once

#include <sqlite3.h>

namespace quillora::backend {

// The SQL functions the server's statements use besides SQLite's own:
// regexp_match(text, pattern, case_insensitive) for the `match` and `imatch` filters, and
// text_search(document, query, operator) for the `fts`, `plfts`, `phfts` and `wfts` filters.
void registerSqlFunctions(sqlite3* db);

} // namespace quillora::backend

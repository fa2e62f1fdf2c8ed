#pragma once

#include <string>
#include <vector>

namespace quillora::backend::pg_dialect {

// The statements the server writes once, in the form SQLite reads, as PostgreSQL reads them. Only what differs
// is rewritten; quoted texts and names are left as they are.

// A table or column name in double quotes, as both stores read it.
std::string quotedName(const std::string& name);

// The statements of a script, split at the semicolons outside quotes.
std::vector<std::string> statements(const std::string& sql);

// Numbered parameters ?1, ?2… (and bare ?) as $1, $2…
std::string placeholders(const std::string& sql);
// The highest $n of a statement in PostgreSQL's form.
int parameterCount(const std::string& sql);

// A CREATE TABLE statement (or nothing when `sql` is not one) with PostgreSQL's types and the row number every
// table of the server carries (SQLite's rowid), which changed rows are reported by.
struct TableStatement {
    bool isTable = false;
    std::string table;
    std::string sql;
};
TableStatement createTable(const std::string& sql);

// What reports the changed rows of `table` to the write that changed them.
std::string changeTrigger(const std::string& table);

} // namespace quillora::backend::pg_dialect

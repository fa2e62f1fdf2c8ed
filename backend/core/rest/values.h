#pragma once

#include "catalog/catalog.h"
#include "db/database.h"

#include <QJsonValue>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillora::backend {

// A filter value from the query string, as the column's type reads it (22P02 when it cannot).
SqlValue filterValue(const ColumnDef& column, const std::string& text);
// A value of a request body, as the column's type stores it (22P02 when it cannot).
SqlValue bodyValue(const ColumnDef& column, const QJsonValue& value);
// JSON text of a string (quotes and escapes).
std::string jsonString(const std::string& text);
// Appends `text` as a JSON string (quotes and escapes) to `out`.
void appendJsonString(std::string& out, std::string_view text);
std::string compactJson(const QJsonValue& value);

class SqlParams;

// `expression` as a value of the column's type, so that both stores compare like with like.
std::string typedAs(const ColumnDef& column, const std::string& expression);
// A one-row SELECT of a row about to be written, under the table's column names (NULL for the columns not given),
// for checking it before it is.
std::string proposedRow(
    const TableDef& table, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, SqlParams& params);

} // namespace quillora::backend

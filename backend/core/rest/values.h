#pragma once

#include "catalog/catalog.h"
#include "db/database.h"

#include <QJsonValue>

#include <string>

namespace quillora::backend {

// A filter value from the query string, as the column's type reads it (22P02 when it cannot).
SqlValue filterValue(const ColumnDef& column, const std::string& text);
// A value of a request body, as the column's type stores it (22P02 when it cannot).
SqlValue bodyValue(const ColumnDef& column, const QJsonValue& value);
// JSON text of a string (quotes and escapes).
std::string jsonString(const std::string& text);
std::string compactJson(const QJsonValue& value);

} // namespace quillora::backend

/*
 * Copies a generated school into the database table by table, in the order the school holds them,
 * turning each cell into a matching SQL value and opening no transaction of its own.
 */
#pragma once

// The rows of a generated school as the server's store takes them.
#include "data/demo/demo_school.h"
#include "db/database.h"

#include <QStringList>

#include <string>
#include <vector>

namespace quillora::test {

// Writes every row of `school` through `connection`, each table with one prepared insert.
inline void insertDemoRows(backend::Connection& connection, const demo::DemoSchool& school)
{
    for (const auto& table : school.tables) {
        // Three columns give "?1, ?2, ?3", in the order in which a row's values are bound.
        QStringList numbered;
        for (int i = 1; i <= table.columns.size(); ++i)
            numbered << QStringLiteral("?%1").arg(i);
        const std::string sql
            = QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                  .arg(table.name, table.columns.join(QStringLiteral("\", \"")), numbered.join(QStringLiteral(", ")))
                  .toStdString();
        std::vector<backend::SqlValue> values;
        for (const auto& row : table.rows) {
            values.clear();
            for (const auto& value : row) {
                // Null is tested first, because an empty variant would otherwise fall to the last
                // branch and be stored as empty text instead of NULL. Booleans become 0 or 1;
                // types not named here go in as text.
                if (value.isNull())
                    values.emplace_back(std::monostate {});
                else if (value.typeId() == QMetaType::Double)
                    values.emplace_back(value.toDouble());
                else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
                    || value.typeId() == QMetaType::Bool)
                    values.emplace_back(std::int64_t(value.toLongLong()));
                else
                    values.emplace_back(value.toString().toStdString());
            }
            connection.prepare(sql).bindAll(values).run();
        }
    }
}

} // namespace quillora::test

#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace quillora::local {

// The values bound to a statement's parameters: "?" in order, or "?1", "?2" by number.
// SQL NULL is an invalid QVariant or a null QString; booleans bind as 0 and 1; dates as "YYYY-MM-DD";
// date-times as ISO-8601 UTC text.
using Params = QVariantList;

// Params from values, for calls inside a coroutine: GCC 12 cannot compile a braced list inside a co_await
// expression ("array used as initializer"), so write `co_await db.getAll(sql, makeParams(a, b))` or build
// the list before the co_await.
template <typename... Values> Params makeParams(Values&&... values)
{
    return Params {QVariant(std::forward<Values>(values))...};
}

// One result row. Values are qlonglong, double, QString, QByteArray or a null QVariant, read by column name;
// a column that the statement does not return reads as null.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    QVariant operator[](QStringView column) const { return value(column); }
    QVariant value(QStringView column) const;
    QVariant value(qsizetype index) const { return m_values.value(index); }
    bool contains(QStringView column) const { return indexOf(column) >= 0; }
    const QStringList& columns() const;
    const QVariantList& values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }

    friend bool operator==(const Row& a, const Row& b)
    {
        return a.columns() == b.columns() && a.m_values == b.m_values;
    }

private:
    qsizetype indexOf(QStringView column) const;

    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

using ResultSet = QList<Row>;

} // namespace quillora::local

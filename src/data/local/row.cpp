/*
 * Looks up a row's values by column name with a linear, case-sensitive search of a name list that
 * rows can share.
 */
#include "data/local/row.h"

namespace quillora::local {

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

QVariant Row::value(QStringView column) const
{
    const auto index = indexOf(column);
    return index < 0 ? QVariant() : m_values.at(index);
}

const QStringList& Row::columns() const
{
    // A default-constructed row has no list, so the returned reference needs a lasting empty one.
    static const QStringList none;
    return m_columns ? *m_columns : none;
}

qsizetype Row::indexOf(QStringView column) const
{
    if (!m_columns)
        return -1;
    for (qsizetype i = 0; i < m_columns->size(); ++i) {
        if (m_columns->at(i) == column)
            return i;
    }
    return -1;
}

} // namespace quillora::local

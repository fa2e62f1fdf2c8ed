/*
 * Shared helpers that keep absent ids and names consistent between C++ values and SQL text.
 */
#include "features/messaging/data/messaging_sql.h"

using namespace Qt::StringLiterals;

namespace quillora::messaging::sql {

QVariant idOrNull(const OptionalId& id)
{
    return id && !id->isEmpty() ? QVariant(*id) : QVariant();
}

OptionalId idOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    QString text = value.toString();
    return text.isEmpty() ? std::nullopt : OptionalId(std::move(text));
}

QString notTheCaller(const QString& alias, const QString& personColumn, const QString& studentColumn,
    const QString& person, const QString& student)
{
    return u"COALESCE(%1.%2, '') != COALESCE(%4, '~') AND COALESCE(%1.%3, '') != COALESCE(%5, '~')"_s.arg(
        alias, personColumn, studentColumn, person, student);
}

QString nameOf(const QString& person, const QString& student)
{
    // The inner COALESCEs stop one missing name from making the whole text NULL: "Ada" without a
    // last name gives "Ada".
    return u"COALESCE(%1.full_name, TRIM(COALESCE(%2.first_name, '') || ' ' || COALESCE(%2.last_name, '')))"_s.arg(
        person, student);
}

} // namespace quillora::messaging::sql

/*
 * Joins a pupil's id and a column's id with a bar into one key, and splits it again.
 */
#include "features/assessment/domain/mark_sheet_records.h"

namespace quillora::assessment {

QString cellKey(const QString& studentId, const QString& columnId)
{
    return studentId + u'|' + columnId;
}

QString studentOfKey(const QString& key)
{
    return key.section(u'|', 0, 0);
}

QString columnOfKey(const QString& key)
{
    return key.section(u'|', -1);
}

} // namespace quillora::assessment

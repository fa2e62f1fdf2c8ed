/*
 * Turns the flat rows of a join into nested levels in one pass. A level is created at the first
 * row with its id, and each row that names a class then adds that class to it. A failed type check
 * throws, so no partial list is returned.
 */
#include "features/classes/domain/level_view.h"

#include <QHash>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && !value.isNull();
}

bool isNumber(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double
        || value.typeId() == QMetaType::Int;
}

// NULL counts as false and any non-zero number as true; text throws, even "1".
bool flag(const QVariant& value)
{
    if (value.isNull())
        return false;
    if (!isNumber(value))
        throw std::runtime_error("A level flag is not a number");
    return value.toDouble() != 0;
}

} // namespace

QList<LevelView> groupLevels(const local::ResultSet& rows)
{
    QList<LevelView> levels;
    // Holds positions, which stay valid when append moves the elements. Rows A/A1, B/none, A/A2
    // give A with A1 and A2, then B.
    QHash<QString, qsizetype> indexOf;
    for (const local::Row& row : rows) {
        const QVariant id = row[u"id"];
        if (!isText(id))
            throw std::runtime_error("A level id is not text");
        auto found = indexOf.constFind(id.toString());
        if (found == indexOf.constEnd()) {
            const QVariant name = row[u"name"];
            if (!isText(name))
                throw std::runtime_error("A level name is not text");
            // Only checked, not kept: the list's order comes from the rows.
            if (!isNumber(row[u"order_index"]))
                throw std::runtime_error("A level order is not a number");
            levels.append(
                {id.toString(), name.toString(), flag(row[u"is_exam_class"]), flag(row[u"allows_subject_choice"]), {}});
            // insert may rehash, so `found` takes the new iterator.
            found = indexOf.insert(id.toString(), levels.size() - 1);
        }
        const QVariant subId = row[u"sub_id"];
        if (subId.isNull())
            continue;
        levels[*found].subClasses.append({subId.toString(), row[u"sub_name"].toString()});
    }
    return levels;
}

} // namespace quillora::classes

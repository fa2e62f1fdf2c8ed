#pragma once

#include "data/local/row.h"

#include <QList>
#include <QString>

namespace quillora::classes {

// A class of a level, as pupils sit in it.
struct SubClassView {
    QString id;
    QString name; // NULL: empty

    friend bool operator==(const SubClassView&, const SubClassView&) = default;
};

// One level with its classes in name order, as the live views give it; the list's order is the levels' order.
struct LevelView {
    QString id;
    QString name;
    bool isExamClass = false; // NULL: false
    bool allowsSubjectChoice = false; // NULL: false
    QList<SubClassView> subClasses;

    friend bool operator==(const LevelView&, const LevelView&) = default;
};

// Rows of a level joined to its classes (`id`, `name`, `order_index`, `is_exam_class`, `allows_subject_choice`,
// `sub_id`, `sub_name`) as levels in the order of their first row; a row with no `sub_id` adds a level alone.
// Throws std::runtime_error for a row whose level id or name is not text or whose order is not a number.
QList<LevelView> groupLevels(const local::ResultSet& rows);

} // namespace quillora::classes

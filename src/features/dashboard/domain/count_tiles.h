#pragma once

#include "features/home/domain/app_section.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillora::dashboard {

// The school-wide counts: "students", "staff", "classes" and "subjects"; an empty map while unknown.
using SchoolCounts = QHash<QString, int>;

// What a teacher counts of their own scope.
struct OwnCounts {
    int classes = 0;
    int students = 0;
    int subjects = 0;
};

struct CountTile {
    home::AppSection section;
    int value = 0;
    friend bool operator==(const CountTile&, const CountTile&) = default;
};

// The tiles of the sections the user may open, students, staff, classes and subjects in that order: a teacher's
// own counts where there are some (never for staff), else the school's, else 0.
QList<CountTile> countTiles(
    const QSet<home::AppSection>& allowed, const SchoolCounts& school, const std::optional<OwnCounts>& own);

// The shortcut grid's sections the user may open, in the grid's fixed order.
QList<home::AppSection> manageGridSections(const QSet<home::AppSection>& allowed);

} // namespace quillora::dashboard

/*
 * Decides which count tiles and management shortcuts a user sees, by going through sections in a
 * fixed order and keeping the allowed ones. The order comes from this code because a QSet has
 * none.
 */
#include "features/dashboard/domain/count_tiles.h"

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

QList<CountTile> countTiles(
    const QSet<home::AppSection>& allowed, const SchoolCounts& school, const std::optional<OwnCounts>& own)
{
    using home::AppSection;
    QList<CountTile> tiles;
    // A personal count wins even when it is 0: with 0 own students and 340 in the school, the tile
    // shows 0. Without one the school's count is used, or 0 if its key is missing.
    const auto add = [&](AppSection section, const QString& key, std::optional<int> mine) {
        if (allowed.contains(section))
            tiles.append({section, mine.value_or(school.value(key, 0))});
    };
    add(AppSection::students, u"students"_s, own ? std::optional(own->students) : std::nullopt);
    // Staff has no personal count, so this tile shows the school's figure even when own is given.
    add(AppSection::staff, u"staff"_s, std::nullopt);
    add(AppSection::classes, u"classes"_s, own ? std::optional(own->classes) : std::nullopt);
    add(AppSection::subjects, u"subjects"_s, own ? std::optional(own->subjects) : std::nullopt);
    return tiles;
}

QList<home::AppSection> manageGridSections(const QSet<home::AppSection>& allowed)
{
    using home::AppSection;
    static const QList<AppSection> grid
        = {AppSection::students, AppSection::staff, AppSection::classes, AppSection::subjects, AppSection::grades,
            AppSection::reportCards, AppSection::attendance, AppSection::timetable, AppSection::lessonNotes,
            AppSection::promotion, AppSection::communication, AppSection::finance, AppSection::payroll,
            AppSection::analytics, AppSection::schoolProfile, AppSection::settings};
    QList<AppSection> shown;
    // Looping over grid, not allowed, keeps the order: finance and students come out as students,
    // finance. Allowed sections outside the grid are left out.
    for (const AppSection section : grid)
        if (allowed.contains(section))
            shown.append(section);
    return shown;
}

} // namespace quillora::dashboard

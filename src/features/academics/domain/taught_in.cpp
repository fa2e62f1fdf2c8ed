/*
 * Works out which levels and classes a subject's sheet shows as open and chosen. The functions
 * keep no state: the with... functions take a TaughtIn by value, change that copy and return it,
 * so the caller must use the result. They find a level's classes through classesOfLevel.
 */
#include "features/academics/domain/taught_in.h"

#include <QLocale>

namespace quillora::academics {

QList<LevelChoice> levelsOf(const QList<ClassRecord>& classes)
{
    QList<LevelChoice> levels;
    QSet<QString> seen;
    for (const ClassRecord& record : classes) {
        if (!record.levelId || seen.contains(*record.levelId))
            continue;
        seen.insert(*record.levelId);
        levels.append({*record.levelId, record.levelName});
    }
    return levels;
}

QList<ClassRecord> classesOfLevel(const QList<ClassRecord>& classes, const QString& levelId)
{
    QList<ClassRecord> inLevel;
    for (const ClassRecord& record : classes) {
        // An empty optional equals no string, so a class without a level is left out even when
        // `levelId` is empty.
        if (record.levelId == levelId)
            inLevel.append(record);
    }
    return inLevel;
}

QStringList openLevelsFor(const QList<ClassRecord>& classes, const QSet<QString>& chosen)
{
    QStringList open;
    for (const ClassRecord& record : classes) {
        if (record.levelId && chosen.contains(record.id) && !open.contains(*record.levelId))
            open.append(*record.levelId);
    }
    return open;
}

TaughtIn withLevelOpened(TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId)
{
    // Opening an open level again does not list it twice, but does choose all its classes again.
    if (!taughtIn.openLevels.contains(levelId))
        taughtIn.openLevels.append(levelId);
    for (const ClassRecord& record : classesOfLevel(classes, levelId))
        taughtIn.chosen.insert(record.id);
    return taughtIn;
}

TaughtIn withLevelClosed(TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId)
{
    taughtIn.openLevels.removeAll(levelId);
    for (const ClassRecord& record : classesOfLevel(classes, levelId))
        taughtIn.chosen.remove(record.id);
    return taughtIn;
}

TaughtIn withLevelSelection(
    TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId, const QSet<QString>& selection)
{
    // Just this level's classes are visited. With classes a, b and c, chosen {a, x} and selection
    // {b, y}, the result is {b, x}.
    for (const ClassRecord& record : classesOfLevel(classes, levelId)) {
        if (selection.contains(record.id))
            taughtIn.chosen.insert(record.id);
        else
            taughtIn.chosen.remove(record.id);
    }
    return taughtIn;
}

} // namespace quillora::academics

#pragma once

#include "features/academics/domain/subject_row.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::academics {

// The classes a subject is taught in, as its sheet works on them: the levels whose cards are open and the
// chosen classes. Chosen classes without a level, or of a level that is not open, stay chosen untouched.
struct TaughtIn {
    QStringList openLevels;
    QSet<QString> chosen;

    friend bool operator==(const TaughtIn&, const TaughtIn&) = default;
};

struct LevelChoice {
    QString id;
    QString name;
};

// The levels of the class records in record order, each once (its first name); classes without a level have none.
[[nodiscard]] QList<LevelChoice> levelsOf(const QList<ClassRecord>& classes);
// The classes of one level, in record order.
[[nodiscard]] QList<ClassRecord> classesOfLevel(const QList<ClassRecord>& classes, const QString& levelId);
// The levels to open for a chosen set: the level of every chosen class that has one, in record order, once each.
[[nodiscard]] QStringList openLevelsFor(const QList<ClassRecord>& classes, const QSet<QString>& chosen);

// A level opened: appended, with all its classes chosen.
[[nodiscard]] TaughtIn withLevelOpened(TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId);
// A level closed: removed, with all its classes unchosen.
[[nodiscard]] TaughtIn withLevelClosed(TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId);
// A level's classes replaced by `selection`; the level stays open even with none chosen.
[[nodiscard]] TaughtIn withLevelSelection(
    TaughtIn taughtIn, const QList<ClassRecord>& classes, const QString& levelId, const QSet<QString>& selection);

} // namespace quillora::academics

#pragma once

#include <QList>
#include <QString>

#include <optional>

// Double bookings among the lessons of a school: a teacher in two or more classes in one cell, a class given two
// or more lessons in one cell. The messages are English whatever the interface language.
namespace quillora::domain::timetable {

struct ConflictSlot {
    QString classId;
    QString className; // empty when the class has no name
    int day = 0;
    int period = 0;
    std::optional<QString> teacherPersonId;
    std::optional<QString> teacherName;
};

enum class ConflictKind { teacherDoubleBooked, classDoubleBooked };
// "ConflictKind.teacherDoubleBooked", "ConflictKind.classDoubleBooked".
QString conflictKindText(ConflictKind kind);

struct TimetableConflict {
    ConflictKind kind = ConflictKind::teacherDoubleBooked;
    int day = 0;
    int period = 0;
    QString message;

    friend bool operator==(const TimetableConflict& a, const TimetableConflict& b) = default;
};

// "Mon".."Sun" for 1..7, "Day <n>" otherwise.
QString conflictDayName(int day);

// Teacher clashes first, then class clashes, each by day, then period.
QList<TimetableConflict> detectConflicts(const QList<ConflictSlot>& slots);

// The conflict banner lists this many messages and counts the rest.
inline constexpr int kConflictLinesShown = 5;

} // namespace quillora::domain::timetable

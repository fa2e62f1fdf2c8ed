#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the timetable pages read and show: who is looking, what the week shows, and the rows behind it.
namespace quillora::timetable {

// Who is looking: the school-wide view, a teacher, a pupil.
enum class Viewer { admin, teacher, student };
// What the week shows: one chosen class, one chosen teacher, the signed-in teacher's own lessons, the
// signed-in pupil's class.
enum class Scope { byClass, byTeacher, mySchedule, myClass };

// The school-wide view for leaders, the IT officer and heads of department; a teacher's own view for teachers
// and class masters; the pupil's view for pupils; the school-wide view for every other role.
Viewer viewerFor(const QStringList& roles);
// The scopes offered to a viewer, in the order of the scope buttons; the first is the one at start.
QList<Scope> scopesFor(Viewer viewer);
bool isClassScope(Scope scope);

// A class, teacher or level as a picker offers it.
struct NamedRow {
    QString id;
    QString name; // "" when NULL

    friend bool operator==(const NamedRow&, const NamedRow&) = default;
};

// One lesson of the shown week with the names it is shown with.
struct SlotRow {
    QString id;
    int day = 1; // 1 when NULL
    int period = 1; // 1 when NULL
    QString room; // "" when NULL
    std::optional<QString> subjectId;
    std::optional<QString> teacherId;
    std::optional<QString> subjectName; // none when the subject row is missing
    std::optional<QString> teacherName; // none when the teacher row is missing
    std::optional<QString> className; // none when the class row is missing
};

// The shape of a class's week: its level's settings, else its school's; none where neither has one.
struct WeekShape {
    std::optional<int> periodsPerDay; // held to 1..12
    std::optional<int> breakPeriod;
    std::optional<QList<int>> teachingDays;
};

// A subject of the school as the dialogs and auto-fill read it.
struct SubjectRow {
    QString id;
    QString name; // "" when NULL
    std::optional<double> coefficient;
};

// A lesson written from the cell or add dialog.
struct LessonDraft {
    int day = 1;
    int period = 1;
    std::optional<QString> subjectId;
    std::optional<QString> teacherId;
    QString room; // stored trimmed
};

// The key of a cell: the day, "|" and the period.
QString cellKey(int day, int period);

// A subject's periods a week for auto-fill: its coefficient rounded half away from zero, 1 when none, held to
// 1..6.
int autoFillPeriods(std::optional<double> coefficient);

} // namespace quillora::timetable

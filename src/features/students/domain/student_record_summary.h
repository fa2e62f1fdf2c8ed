#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::students {

// One mark of a pupil as the detail page reads it: the score, the assessment's maximum and the subject's name,
// each possibly missing.
struct MarkEntry {
    std::optional<double> score;
    std::optional<double> maxScore;
    std::optional<QString> subject;
};

// The marks of one subject name, wherever they were given (classes and years alike).
struct SubjectGrade {
    QString subjectName;
    double scoreTotal = 0;
    double maxTotal = 0;

    // The mark on 20: the share of the maximum times 20, 0 without a maximum.
    [[nodiscard]] double outOf20() const;
    // At least half of a maximum above 0.
    [[nodiscard]] bool passes() const;
};

// The marks grouped by subject name (a mark without one under "Subject"), a missing score or maximum adding 0;
// sorted by name in character-code order.
[[nodiscard]] QList<SubjectGrade> gradesBySubject(const QList<MarkEntry>& marks);

// The ratio of all scores to all maxima, times 20; none when the maxima add up to nothing.
[[nodiscard]] std::optional<double> overallAverage(const QList<SubjectGrade>& grades);

// A mark on 20 as shown: one decimal, " / 20".
[[nodiscard]] QString markOutOf20Text(double mark);

// The daily register of a pupil: every entry counts, each but "absent" as present (no status too).
struct AttendanceTally {
    int present = 0;
    int registered = 0;

    [[nodiscard]] std::optional<double> rate() const;
};
[[nodiscard]] AttendanceTally tallyAttendance(const QList<std::optional<QString>>& statuses);

// The header's initials: the first characters, upper-cased, of the first two words of the name; "?" without any.
[[nodiscard]] QString initialsOf(const QString& fullName);

// What the roles of the active membership allow on a pupil's page; nothing without an active school.
struct StudentPagePermissions {
    bool edit = false; // principal, proprietor, secretary
    bool changeGroup = false; // the same roles
    bool manage = false; // principal, proprietor: remove, restore, delete
    bool reset = false; // the password-reset roles

    [[nodiscard]] bool showsManageCard() const { return manage || reset; }
};
[[nodiscard]] StudentPagePermissions studentPagePermissions(bool hasSchool, const QStringList& roles);

} // namespace quillora::students

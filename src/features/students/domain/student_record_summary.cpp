/*
 * Computes the figures and permissions of a pupil's page from plain values. Marks are first summed
 * by subject, and those sums, not the subjects' averages, feed the overall average.
 */
#include "features/students/domain/student_record_summary.h"

#include "features/auth/domain/role_predicates.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::students {

double SubjectGrade::outOf20() const
{
    // 30 out of 40 gives 0.75 * 20 = 15; the test avoids a division by zero.
    return maxTotal == 0 ? 0 : scoreTotal / maxTotal * 20;
}

bool SubjectGrade::passes() const
{
    return maxTotal > 0 && scoreTotal / maxTotal >= 0.5;
}

QList<SubjectGrade> gradesBySubject(const QList<MarkEntry>& marks)
{
    // QMap orders its keys by QString's operator<, which compares UTF-16 code units.
    QMap<QString, SubjectGrade> groups;
    for (const MarkEntry& mark : marks) {
        const QString name = mark.subject.value_or(u"Subject"_s);
        // The first mark of a subject inserts a group with zero totals, and later marks add to it.
        SubjectGrade& group = groups[name];
        group.subjectName = name;
        group.scoreTotal += mark.score.value_or(0);
        group.maxTotal += mark.maxScore.value_or(0);
    }
    return groups.values();
}

std::optional<double> overallAverage(const QList<SubjectGrade>& grades)
{
    double scores = 0;
    double maxima = 0;
    // Adding totals gives larger assessments more weight: 10/10 and 10/30 make 20/40, so 10 on 20,
    // not the mean of 20 and 6.7.
    for (const SubjectGrade& grade : grades) {
        scores += grade.scoreTotal;
        maxima += grade.maxTotal;
    }
    // Written as a negation so that a NaN total also gives none.
    if (!(maxima > 0))
        return std::nullopt;
    return scores / maxima * 20;
}

QString markOutOf20Text(double mark)
{
    return QString::number(mark, 'f', 1) + u" / 20"_s;
}

std::optional<double> AttendanceTally::rate() const
{
    if (registered == 0)
        return std::nullopt;
    // Without the cast, 3 of 4 would be an integer division and give 0 instead of 0.75.
    return static_cast<double>(present) / registered;
}

AttendanceTally tallyAttendance(const QList<std::optional<QString>>& statuses)
{
    AttendanceTally tally;
    tally.registered = static_cast<int>(statuses.size());
    // An empty optional differs from any text, which is how an entry without a status counts as
    // present.
    tally.present = static_cast<int>(std::count_if(
        statuses.begin(), statuses.end(), [](const std::optional<QString>& status) { return status != u"absent"_s; }));
    return tally;
}

QString initialsOf(const QString& fullName)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = fullName.split(blanks, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        initials += words.at(i).left(1).toUpper();
    return initials.isEmpty() ? u"?"_s : initials;
}

StudentPagePermissions studentPagePermissions(bool hasSchool, const QStringList& roles)
{
    if (!hasSchool)
        return {};
    const auto any = [&roles](std::initializer_list<QStringView> wanted) {
        return std::any_of(
            wanted.begin(), wanted.end(), [&roles](QStringView role) { return roles.contains(role.toString()); });
    };
    const bool office = any({u"principal", u"proprietor", u"secretary"});
    // The values fill the struct by position: edit, changeGroup, manage, reset.
    return {office, office, any({u"principal", u"proprietor"}), auth::mayResetPasswords(roles)};
}

} // namespace quillora::students

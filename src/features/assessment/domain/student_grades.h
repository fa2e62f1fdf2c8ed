#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::assessment {

// One pupil the grade browser can look up; a missing name, code or class name is the empty text.
struct GradePupil {
    QString id;
    QString name;
    QString code;
    QString className;

    friend bool operator==(const GradePupil&, const GradePupil&) = default;
};

// One stored mark of a pupil, or one assessment of the current term the pupil has no mark in, as read.
struct GradeRow {
    std::optional<QString> subject;
    std::optional<QString> termId;
    std::optional<QString> assessment;
    std::optional<double> maxScore; // none reads as 20
    std::optional<double> score;
};

// One line of a subject: the score brought to the grading scale (8 out of 10 is 16), none when unmarked.
struct MarkLine {
    QString subject;
    QString termId;
    QString assessment;
    std::optional<double> score;

    friend bool operator==(const MarkLine&, const MarkLine&) = default;
};

// A pupil's lines in one subject: `max` is the maximum of its last line's assessment; `average` is the plain mean
// of the lines' scores on the grading scale, none when no line has a score.
struct SubjectSummary {
    QString subject;
    QList<MarkLine> marks;
    double max = 20;
    std::optional<double> average;

    friend bool operator==(const SubjectSummary&, const SubjectSummary&) = default;
};

// A pupil's place among the pupils of their class who have a general average.
struct ClassStanding {
    int rank = 0;
    int classSize = 0;
    double classAverage = 0;
    double studentAverage = 0;

    friend bool operator==(const ClassStanding&, const ClassStanding&) = default;
};

// The rows in their order grouped by subject name (subjects in order of first appearance), every row a line.
QList<SubjectSummary> groupMarks(const QList<GradeRow>& rows);

// The general averages of a class's pupils over one or more terms: each pupil is ranked by the mean of the
// averages added for them, pupils in order of first appearance.
class StandingTally {
public:
    void add(const QString& studentId, double generalAverage);
    bool isEmpty() const { return m_pupils.isEmpty(); }
    // The pupil's competition rank (1, 2, 2, 4) among all, the class size and the mean of all means; none when
    // nothing was added for the pupil.
    std::optional<ClassStanding> standingOf(const QString& studentId) const;

private:
    struct Pupil {
        QString id;
        double sum = 0;
        int terms = 0;
    };
    QList<Pupil> m_pupils;
};

// The plain mean of the summary's scores in one term; none without any.
std::optional<double> termAverage(const SubjectSummary& summary, const QString& termId);
// The score of the summary's first line of that assessment name; none when it has none or no line matches.
std::optional<double> scoreOf(const SubjectSummary& summary, const QString& assessment);
// The distinct assessment names of all lines, in order of first appearance.
QStringList assessmentNames(const QList<SubjectSummary>& summaries);

// A pupil's code and class name, the empty ones left out, joined by "  ·  ".
QString pupilDetails(const GradePupil& pupil);

// A figure as the browser writes it: none empty, whole without decimals (15), else one decimal (14.96 is 15.0).
QString gradeFigure(std::optional<double> value);
// A difference with its sign and one decimal: +1.3, +0.0, -0.8, -0.0 for -0.04.
QString gradeDelta(double difference);

} // namespace quillora::assessment

#pragma once

#include <QList>
#include <QString>

#include <optional>

// The results table of a report card: its mark columns and one row per subject. Marks and averages are on the
// scale of 20.
namespace quillora::reportcards {

// One mark column: an assessment sequence, or a column formed from assessments of one name that belong to no
// known sequence (its id "name:" and the name).
struct ReportSequence {
    QString id;
    QString name; // the heading
    double maxScore = 20; // the common maximum when every subject has exactly one assessment in it, else 20
    double weight = 1; // the column's weight in the subject average

    friend bool operator==(const ReportSequence&, const ReportSequence&) = default;
};

// One pupil's entry in one mark column of one subject. A subject without an assessment in the column carries
// the empty entry (not absent, no mark, no remark).
struct SubjectMark {
    bool absent = false; // entry is closed for the pair and the pupil has no mark: renderers print the absence mark
    std::optional<double> mark; // on 20, unrounded
    std::optional<QString> remark; // the first teacher remark among the column's marks

    friend bool operator==(const SubjectMark&, const SubjectMark&) = default;
};

// The class's figures for one subject offering, over the pupils who have an average in it.
struct ClassStatistics {
    double lowest = 0;
    double highest = 0;
    double average = 0; // one decimal

    friend bool operator==(const ClassStatistics&, const ClassStatistics&) = default;
};

// One subject row: one per subject offering the pupil takes, in the class's offering order.
struct ReportSubjectLine {
    QList<std::optional<double>> termAverages; // annual cards: the subject average of each of the card's terms
    QString offeringId;
    QString subjectName;
    double coefficient = 1;
    QList<SubjectMark> marks; // one per column of the card, same order
    std::optional<double> average; // one decimal; none when no mark counts
    std::optional<double> weighted; // average x coefficient, two decimals
    std::optional<int> rank; // among the class's pupils with an average in the subject
    std::optional<ClassStatistics> statistics; // none when nobody in the class has an average in it
    std::optional<QString> teacherName;
    std::optional<QString> remark; // the first remark found, in column order
    std::optional<QString> groupName; // the subject's department, to group rows
    bool passed = false; // an average of at least the pass mark

    friend bool operator==(const ReportSubjectLine&, const ReportSubjectLine&) = default;
};

} // namespace quillora::reportcards

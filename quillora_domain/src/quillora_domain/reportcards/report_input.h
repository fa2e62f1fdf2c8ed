#pragma once

#include "quillora_domain/reportcards/report_card_parts.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The rows of one class that report cards are computed from, as the document builder loads them.
namespace quillora::reportcards {

// How subject averages over a period are formed: over every sequence at once (sequence and term cards), or as the
// mean of the term averages (annual cards).
enum class YearAverageMethod { allSequences, meanOfTerms };

// One assessment (a mark column of the mark sheet) of one of the class's subject offerings.
struct AssessmentInput {
    QString id;
    double maxScore = 20;
    QString name;
    QString offeringId;
    std::optional<QString> sequenceId; // none, or unknown, for an assessment outside the period's sequences
    double weight = 1;
};

// One stored mark.
struct MarkInput {
    QString assessmentId;
    std::optional<QString> remark;
    std::optional<double> score;
    QString studentId;
};

// One subject offering of the class.
struct OfferingInput {
    double coefficient = 1;
    std::optional<QString> groupName;
    QString id;
    QString name;
    std::optional<QSet<QString>> takers; // the pupils who take it; none when every pupil of the class does
    std::optional<QString> teacherName;
};

// One assessment sequence of the period's terms.
struct SequenceInput {
    QString id;
    QString name;
    int order = 0; // within its term
    QString termId;
    int termOrder = 0;
    double weight = 1;
};

// One pupil of the class.
struct StudentInput {
    QString id;
    ReportStudent profile;
};

// Everything the computation of one class's cards reads.
struct ReportInput {
    QList<AssessmentInput> assessments; // the builder's order: creation time, then name
    QHash<QString, ReportAttendance> attendance; // by pupil id
    QSet<QString> closedEntries; // "<sequence id>|<offering id>" of the pairs whose entry is closed
    QHash<QString, ReportConduct> conduct; // by pupil id
    QDateTime issuedAt;
    QList<MarkInput> marks;
    QList<OfferingInput> offerings; // in display order
    ReportClassPlacement placement; // without standing
    ReportSchool school;
    std::optional<QByteArray> schoolBadge;
    QList<SequenceInput> sequences;
    QList<StudentInput> students; // in display order
    ReportTerm term;
    YearAverageMethod yearAverageMethod = YearAverageMethod::allSequences;
};

// The key of a closed pair in `closedEntries`.
inline QString closedEntryKey(const QString& sequenceId, const QString& offeringId)
{
    return sequenceId + u'|' + offeringId;
}

} // namespace quillora::reportcards

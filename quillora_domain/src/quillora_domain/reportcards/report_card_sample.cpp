// The fixed sample card.
#include "quillora_domain/reportcards/report_card_document.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// The row number modulo 12 picks the name, so the length of this list and that divisor must change
// together.
const QString kSubjects[]
    = {u"Mathematics"_s, u"English Language"_s, u"French"_s, u"Biology"_s, u"Chemistry"_s, u"Physics"_s, u"History"_s,
        u"Geography"_s, u"Computer Science"_s, u"Economics"_s, u"Literature"_s, u"Physical Education"_s};
// Picked by row number modulo 3, independent of the subject name.
const QString kGroups[] = {u"Sciences"_s, u"Languages"_s, u"Humanities"_s};

// Everything follows from the row number alone, so a row is the same on each call. Row 3 gets
// average 11, coefficient 4, weighted 44, marks 11 and 12, rank 4 and no remark.
ReportSubjectLine sampleLine(int j)
{
    // Runs from 8 to 17 and then starts over, which keeps it within the fixed class figures of 3
    // to 19 below.
    const double average = j % 10 + 8;
    const double coefficient = j % 4 + 1;
    return {
        .offeringId = u"sub-"_s + QString::number(j),
        .subjectName = kSubjects[j % 12],
        .coefficient = coefficient,
        .marks = {SubjectMark {.mark = double(j % 10 + 8)}, SubjectMark {.mark = double((j + 1) % 10 + 8)}},
        .average = average,
        .weighted = average * coefficient,
        .rank = j % 12 + 1,
        .statistics = ClassStatistics {.lowest = 3, .highest = 19, .average = 11},
        .teacherName = u"Teacher "_s + QString::number(j + 1),
        .remark = j % 2 == 0 ? std::optional(u"Steady progress"_s) : std::nullopt,
        .groupName = kGroups[j % 3],
        .passed = average >= ReportCardDocument::passMark(),
    };
}

} // namespace

ReportCardDocument ReportCardDocument::sample(int lineCount)
{
    // Designated initialisers have to follow the order in which the header declares the fields.
    // The totals and the passed count are left out here because they start at 0 and grow with the
    // rows below. The dates are constants, so two samples of the same size compare equal.
    ReportCardDocument sample {
        .school = {.name = u"Demo Secondary School"_s,
            .address = u"PO Box 123"_s,
            .city = u"Bamenda"_s,
            .region = u"North-West"_s,
            .country = u"Cameroon"_s,
            .motto = u"Knowledge and Service"_s},
        .student = {.id = u"student-1"_s,
            .firstName = u"Orlane"_s,
            .lastName = u"Vessamo"_s,
            .studentCode = u"STU-004521"_s,
            .gender = u"female"_s,
            .dateOfBirth = QDate(2011, 4, 17),
            .placeOfBirth = u"Bamenda"_s,
            .regionOfOrigin = u"North-West"_s,
            .divisionOfOrigin = u"Mezam"_s,
            .guardianName = u"Ilsette Vessamo"_s,
            .guardianPhone = u"+237600000000"_s},
        .term = {.id = u"term-1"_s,
            .name = u"Term 2"_s,
            .yearLabel = u"2025/2026"_s,
            .number = 2,
            .startsOn = QDate(2026, 1, 5),
            .endsOn = QDate(2026, 4, 3),
            .nextStartsOn = QDate(2026, 4, 20)},
        .placement = {.id = u"class-1"_s,
            .name = u"Form 4 Science"_s,
            .levelName = u"Form 4"_s,
            .master = u"Doria Quent"_s,
            .classSize = 42,
            .passCount = 27,
            .rank = 7,
            .classAverage = 11.4,
            .lowest = 4.2,
            .highest = 17.8},
        .sequences = {{.id = u"seq-0"_s, .name = u"Sequence 1"_s, .maxScore = 20, .weight = 1},
            {.id = u"seq-1"_s, .name = u"Sequence 2"_s, .maxScore = 20, .weight = 1}},
        .generalAverage = 12.4,
        .passed = true,
        .attendance = {.present = 58, .absent = 3, .late = 2, .total = 63},
        .conduct = {.incidents = 1, .sanctions = {u"Late arrival warning"_s}, .remark = u"Generally well behaved"_s},
        .decision = {.decision = u"Promoted"_s,
            .classMasterRemark = u"A good term. Keep it up."_s,
            .principalRemark = u"Satisfactory."_s,
            .honourRoll = u"Honour roll"_s,
            .promoted = true},
        .issuedAt = QDateTime(QDate(2026, 4, 8), QTime(0, 0)),
    };
    // Adds up the rows actually made: 8 rows give a total coefficient of 20 and 240 points. The
    // general average stays at its fixed 12.4 whatever the number of rows. A count of 0 or less
    // leaves the table empty and the totals at 0.
    for (int j = 0; j < lineCount; ++j) {
        const ReportSubjectLine line = sampleLine(j);
        sample.totalCoefficient += line.coefficient;
        // Can be read without a check because sampleLine() sets it on each row.
        sample.totalPoints += *line.weighted;
        sample.subjectsPassed += line.passed ? 1 : 0;
        sample.lines.append(line);
    }
    return sample;
}

} // namespace quillora::reportcards

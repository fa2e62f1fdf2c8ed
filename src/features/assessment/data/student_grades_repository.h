#pragma once

#include "core/state/stream.h"
#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/student_grades.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {
class ReportReads;
}

namespace quillora::assessment {

// The read side of the grade browser, over the local database (powerSyncDb). Every answer keeps to the viewer's
// reach: a pupil outside it is neither listed nor has marks or a standing, whatever id is asked for. Holds no
// state; database errors rise to the caller. While the local database is not open every list is one empty list
// and the standing none, without a query.
class StudentGradesRepository {
public:
    // `reads` replaces the report builder's reads of the local database (tests fail them).
    explicit StudentGradesRepository(const reportcards::ReportReads* reads = nullptr);

    // The pupils within reach (of every status and class), by last name, then first name; live.
    [[nodiscard]] state::Stream<QList<GradePupil>> watchStudents(GradesViewer viewer) const;
    // The pupil's marks in the terms, grouped by subject; with the current term among them also the assessments
    // of the pupil's class subjects of that term the pupil has no mark in. Live; one empty list without terms.
    [[nodiscard]] state::Stream<QList<SubjectSummary>> watchMarks(
        GradesViewer viewer, std::optional<QString> currentTermId, QString studentId, QList<QString> termIds) const;
    // The pupil's place in their current class by the mean of their term report cards' general averages over the
    // terms, pupils without marks left out; read once. None without terms, class or a card of the pupil.
    QCoro::Task<std::optional<ClassStanding>> standing(
        GradesViewer viewer, QString studentId, QList<QString> termIds) const;

private:
    const reportcards::ReportReads* m_reads;
};

} // namespace quillora::assessment

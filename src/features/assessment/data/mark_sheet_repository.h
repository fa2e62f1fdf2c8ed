#pragma once

#include "features/assessment/domain/mark_sheet_records.h"

#include "quillora_domain/reportcards/sequence_status.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::repositories {
struct SequenceRow;
struct SequenceReopen;
} // namespace quillora::repositories

namespace quillora::assessment {

// The class level and subject of an offering.
struct OfferingPlace {
    std::optional<QString> subjectId;
    std::optional<QString> levelId;
};

// One stored mark of a cell.
struct StoredMark {
    QString id;
    QString studentId;
    QString assessmentId;
    std::optional<double> score;
    QString remark; // "" when NULL
};

// The values of a new assessment column.
struct NewAssessment {
    QString schoolId;
    QString offeringId;
    std::optional<QString> termId;
    QString sequenceId;
    QString name;
    double maxScore = 20;
    bool sequenceMark = false;
};

// The rows of one mark sheet in the local database (powerSyncDb, which must be open). Holds no state; database
// errors rise to the caller.
class MarkSheetRepository {
public:
    QCoro::Task<std::optional<QString>> personIdFor(QString authUserId) const;
    // The school's current term, else its term with the lowest number; none without terms.
    QCoro::Task<std::optional<QString>> termOf(QString schoolId) const;
    // The columns of the offering that belong to the term: those of its sequences and those without a sequence
    // created for it; columns of other terms and years stay off the sheet.
    QCoro::Task<QList<MarkColumn>> columns(QString offeringId, std::optional<QString> termId) const;
    QCoro::Task<OfferingPlace> placeOf(QString offeringId) const;
    // The pupils of the offering's class who take its subject, by last name, then first name.
    QCoro::Task<QList<MarkStudent>> pupils(QString offeringId) const;
    // Every mark of the columns, in one query.
    QCoro::Task<QList<StoredMark>> marks(QList<QString> columnIds) const;

    QCoro::Task<QString> insertMark(QString schoolId, QString columnId, QString studentId, std::optional<double> score,
        std::optional<QString> remark) const;
    QCoro::Task<> updateMark(QString markId, std::optional<double> score, std::optional<QString> remark) const;
    QCoro::Task<> deleteMark(QString markId) const;

    QCoro::Task<> insertAssessment(NewAssessment column) const;
    QCoro::Task<> rename(QString columnId, QString name) const;
    QCoro::Task<> setMax(QString columnId, double maxScore) const;
    QCoro::Task<> setRule(QString columnId, QString rule, std::optional<int> bestN) const;
    // The column and all of its marks, in one transaction.
    QCoro::Task<> deleteAssessment(QString columnId) const;
};

// The entry windows and grants of the sequence repository in the form the entry rules read.
QList<reportcards::SequenceWindow> entryWindows(const QList<repositories::SequenceRow>& sequences);
QList<reportcards::SequenceReopen> entryReopens(const QList<repositories::SequenceReopen>& reopens);

} // namespace quillora::assessment

#pragma once

#include "quillora_domain/finance/charge_row.h"
#include "quillora_domain/finance/fee_payment_mode.h"

#include <QList>
#include <QSet>

namespace quillora::finance {

// One published fee as the generator reads it; the amount in minor units.
struct FeeDefinition {
    QString feeId;
    QString schoolId;
    QString academicYearId;
    qint64 amount = 0;
    std::optional<QString> termId; // none for a fee of the whole year
    std::optional<QString> levelId; // none for a fee not bound to a level
    QSet<QString> targetSubClassIds; // empty when the fee has no targets
    std::optional<QDate> termStartsOn;
    int termSequence = 0;
    std::optional<QDate> yearStartsOn;
};

// The pupil a fee may apply to.
struct StudentContext {
    QString studentId;
    QString schoolId;
    std::optional<QString> subClassId;
    std::optional<QString> levelId;
};

class ChargeGenerator {
public:
    // One charge for each fee of the list that applies to the pupil, in the order of the list: a fee of the
    // pupil's school, aimed at the pupil's sub-class when it has targets, else at the pupil's level or at no level.
    // It falls due when its term starts (termly; the year's start when the term has no date) or when the year
    // starts (annual).
    static QList<ChargeRow> chargesFor(
        const QList<FeeDefinition>& fees, FeePaymentMode mode, const StudentContext& student);
    // The id of the charge of a fee to a pupil: a name-based (version 5) UUID of both ids, the same on every
    // device, so that the same charge made twice collapses into one row.
    static QString chargeId(const QString& feeId, const QString& studentId);
};

} // namespace quillora::finance

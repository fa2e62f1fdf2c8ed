/*
 * Builds one pupil's charges from a list of published fees. Each fee passes through appliesTo,
 * then dueDateOf gives its date and chargeId its id, which depends on nothing but the fee and
 * pupil ids. No state is kept between calls, so the same input yields equal rows with equal ids.
 */
#include "quillora_domain/finance/charge_generator.h"

#include <QCryptographicHash>
#include <QUuid>

namespace quillora::finance {

namespace {

// The namespace of charge ids. Part of the stored data: every client that makes charges uses this same value.
const QUuid kChargeNamespace(QStringLiteral("9f2a7c14-6b3d-4e88-a105-c7d93b620f51"));

bool appliesTo(const FeeDefinition& fee, const StudentContext& student)
{
    if (fee.schoolId != student.schoolId)
        return false;
    // Targets take precedence over the level: once a fee has one, its levelId is not read, and a
    // pupil without a sub-class does not match.
    if (fee.targetSubClassIds.isEmpty())
        return !fee.levelId || fee.levelId == student.levelId;
    return student.subClassId && fee.targetSubClassIds.contains(*student.subClassId);
}

// Empty when the year has no start date to fall back on; the charge is still made, without a due
// date.
std::optional<QDate> dueDateOf(const FeeDefinition& fee, FeePaymentMode mode)
{
    if (mode == FeePaymentMode::termly && fee.termStartsOn)
        return fee.termStartsOn;
    return fee.yearStartsOn;
}

} // namespace

QList<ChargeRow> ChargeGenerator::chargesFor(
    const QList<FeeDefinition>& fees, FeePaymentMode mode, const StudentContext& student)
{
    QList<ChargeRow> charges;
    for (const FeeDefinition& fee : fees) {
        if (!appliesTo(fee, student))
            continue;
        charges.append(ChargeRow {.id = chargeId(fee.feeId, student.studentId),
            .studentId = student.studentId,
            .academicYearId = fee.academicYearId,
            .termId = fee.termId,
            .amount = fee.amount,
            .waivedAmount = 0,
            .dueDate = dueDateOf(fee, mode),
            .yearStartsOn = fee.yearStartsOn,
            .termEndsOn = std::nullopt,
            .termSequence = fee.termSequence,
            .voided = false});
    }
    return charges;
}

// Pupil "ab" with fee "c" hashes "2:ab1:c", pupil "a" with fee "bc" hashes "1:a2:bc". Changing the
// order or the separators would give charges already stored a new id.
QString ChargeGenerator::chargeId(const QString& feeId, const QString& studentId)
{
    // The length prefixes keep different splits of the two ids apart.
    const QString name = QString::number(studentId.size()) + QLatin1Char(':') + studentId
        + QString::number(feeId.size()) + QLatin1Char(':') + feeId;
    // SHA-1 yields 20 bytes, a UUID holds 16.
    QByteArray digest
        = QCryptographicHash::hash(kChargeNamespace.toRfc4122() + name.toUtf8(), QCryptographicHash::Sha1).left(16);
    // Version and variant bits of the UUID: a byte 0xFF becomes 0x5F here and 0xBF in the next
    // step.
    digest[6] = char((digest[6] & 0x0F) | 0x50);
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}

} // namespace quillora::finance

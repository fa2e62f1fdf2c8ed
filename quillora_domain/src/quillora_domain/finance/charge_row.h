#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace quillora::finance {

// One pupil's fee charge as the ledger, the fee gate and the repositories read it; amounts in minor units.
struct ChargeRow {
    QString id;
    QString studentId;
    QString academicYearId; // empty when the stored row has none
    std::optional<QString> termId; // none for a charge of the whole year
    qint64 amount = 0;
    qint64 waivedAmount = 0;
    std::optional<QDate> dueDate;
    std::optional<QDate> yearStartsOn;
    std::optional<QDate> termEndsOn;
    int termSequence = 0; // 0 for a year-level charge
    bool voided = false;

    friend bool operator==(const ChargeRow&, const ChargeRow&) = default;
};

} // namespace quillora::finance

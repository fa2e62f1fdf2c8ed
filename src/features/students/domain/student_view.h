#pragma once

#include "quillora_domain/finance/fee_ledger.h"

#include <QString>

#include <optional>

namespace quillora::students {

// One row of a pupil list.
struct StudentView {
    QString id;
    QString firstName; // "" when NULL
    QString lastName; // "" when NULL
    QString status; // "enrolled" when NULL
    std::optional<QString> gender;
    std::optional<QString> studentCode;
    QString className; // "" without a class or a class name
    finance::FeePaymentStatus feeStatus = finance::FeePaymentStatus::unknown;
    std::optional<QString> photoPath;
    std::optional<QString> photoThumbPath;

    // The first name, a blank and the last name, untrimmed.
    QString fullName() const;
    // The first letters of the first and the last name, upper-cased; an empty name gives none.
    QString initials() const;

    friend bool operator==(const StudentView&, const StudentView&) = default;
};

} // namespace quillora::students

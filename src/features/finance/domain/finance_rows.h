#pragma once

#include "quillora_domain/finance/fee_ledger.h"

#include <QString>

#include <optional>

namespace quillora::finance {

// One fee of a school as the fee list shows it; the amount in major units.
struct FeeRow {
    QString id;
    QString name; // empty when the stored name is missing
    double amount = 0;
    bool published = false;
    int chargeCount = 0; // the charges made from the fee
    std::optional<QString> levelName;
    std::optional<QString> targetNames; // the target classes' names joined by ","

    friend bool operator==(const FeeRow&, const FeeRow&) = default;
};

// One pupil's account as the balances list shows it.
struct StudentBalance {
    QString id;
    QString name; // first and last name, trimmed
    std::optional<QString> studentCode;
    LedgerView ledger;

    // What is still owed, in major units.
    double balance() const { return double(ledger.outstanding()) / 100.0; }
    friend bool operator==(const StudentBalance&, const StudentBalance&) = default;
};

} // namespace quillora::finance

#pragma once

#include <QString>
#include <QVariant>

namespace quillora::finance {

// How a school collects its fees, stored by name in `fee_payment_mode` of `school`: `termly` (a term's fee falls
// due when the term starts) or `annual` (every fee of the year falls due when the year starts).
enum class FeePaymentMode { termly, annual };

// The one reading of the stored timing: `annual` when the value's text, trimmed and lower-cased, is "annual";
// anything else, NULL included, is `termly`.
FeePaymentMode parseFeePaymentMode(const QVariant& value);
// The name the column stores.
QString storedName(FeePaymentMode mode);

} // namespace quillora::finance

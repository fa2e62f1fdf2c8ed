#pragma once

#include <QString>

namespace quillora::overview {

// How the strips write their figures, for a locale's language tag ("en", "fr").
// A count: grouped up to 9999 by magnitude, in the locale's compact form beyond.
QString countText(qint64 count, const QString& locale);
// An amount to the nearest whole unit (halves away from zero), then written as a count; no sign, no decimals.
QString moneyText(double amount, const QString& locale);

} // namespace quillora::overview

/*
 * Converts the payment mode to and from its stored text; the two functions must stay a pair, so
 * that each name written reads back as the same mode.
 */
#include "quillora_domain/finance/fee_payment_mode.h"

namespace quillora::finance {

FeePaymentMode parseFeePaymentMode(const QVariant& value)
{
    return value.toString().trimmed().toLower() == QLatin1String("annual") ? FeePaymentMode::annual
                                                                           : FeePaymentMode::termly;
}

QString storedName(FeePaymentMode mode)
{
    return mode == FeePaymentMode::annual ? QStringLiteral("annual") : QStringLiteral("termly");
}

} // namespace quillora::finance

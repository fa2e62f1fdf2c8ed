/*
 * Settles halves in decimal before formatting, so 2.25 is already 2.3 when the C locale turns it
 * into text; a missing value skips both steps.
 */
#include "quillora_domain/grading/decimal_text.h"

#include "quillora_domain/grading/decimal_rounding.h"

#include <QLocale>

namespace quillora::grading {

QString fixedDecimalText(double value, int decimals)
{
    double rounded = roundHalfAwayFromZero(value, decimals);
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    return QLocale::c().toString(rounded, 'f', decimals);
}

QString oneDecimal(std::optional<double> value)
{
    return value ? fixedDecimalText(*value, 1) : QString();
}

} // namespace quillora::grading

/*
 * Formats a double with up to 15 significant digits, so 0.1 + 0.2 reads "0.3".
 */
#include "core/utils/decimal_text.h"

#include <cmath>

namespace quillora::utils {

QString plainDecimalText(double value)
{
    QString text = QString::number(value, 'g', 15);
    // Exponent forms such as "1e+20" stay as they are.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace quillora::utils

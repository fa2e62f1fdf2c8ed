/*
 * Writes counts in the shared compact form and rounds amounts before treating them alike, so
 * 1249.5 is written as the count 1250.
 */
#include "features/overview/presentation/overview_formats.h"

#include "core/widgets/list_texts.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::overview {

QString countText(qint64 count, const QString& locale)
{
    return widgets::compactValue(count, locale);
}

QString moneyText(double amount, const QString& locale)
{
    return countText(qint64(std::round(amount)), locale);
}

} // namespace quillora::overview

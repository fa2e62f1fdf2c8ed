/*
 * Reads a typed coefficient and holds the rule for a valid one.
 */
#include "features/academics/domain/subject_row.h"

#include <cmath>

namespace quillora::academics {

bool isValidCoefficient(double coefficient)
{
    return std::isfinite(coefficient) && coefficient > 0;
}

std::optional<double> readCoefficient(const QString& text)
{
    QString normalised = text.trimmed();
    normalised.replace(u',', u'.');
    bool ok = false;
    const double coefficient = normalised.toDouble(&ok);
    if (!ok || !isValidCoefficient(coefficient))
        return std::nullopt;
    return coefficient;
}

} // namespace quillora::academics

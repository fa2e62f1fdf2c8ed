/*
 * Turns the texts typed for a sequence into values and back, and checks its dates; unusable text
 * yields a fallback instead of an error.
 */
#include "features/academics/domain/sequence_inputs.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::academics {

double readSequenceWeight(const QString& text)
{
    QString normalised = text;
    normalised.replace(u',', u'.');
    bool ok = false;
    const double weight = normalised.trimmed().toDouble(&ok);
    return ok && std::isfinite(weight) && weight > 0 ? weight : 1.0;
}

QString sequenceWeightText(double weight)
{
    // The bound keeps the cast within qint64 and sends infinity to the other branch.
    if (weight == std::floor(weight) && std::abs(weight) < 1e15)
        return QString::number(static_cast<qint64>(weight));
    return QString::number(weight, 'g', QLocale::FloatingPointShortest);
}

int readSequencePosition(const QString& text, int present)
{
    bool ok = false;
    const int position = text.trimmed().toInt(&ok);
    return ok ? position : present;
}

bool isValidSequenceWindow(
    const std::optional<QDate>& startsOn, const std::optional<QDate>& endsOn, const std::optional<QDate>& locksOn)
{
    // The presence tests come first, so no empty optional is dereferenced.
    return startsOn && endsOn && locksOn && *endsOn >= *startsOn && *locksOn >= *endsOn;
}

QDate defaultLockDate(const QDate& endsOn)
{
    return endsOn.addDays(7);
}

} // namespace quillora::academics

#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace quillora::academics {

// The weight typed for a sequence: a comma reads as a point; text that is not a number above 0 gives 1.
double readSequenceWeight(const QString& text);
// A weight as the sequence screens write it: whole weights without decimals ("2"), others in their shortest
// decimal form ("1.5").
QString sequenceWeightText(double weight);
// The position typed for a sequence: any whole number; text that is not one keeps `present`.
int readSequencePosition(const QString& text, int present);

// A mark-entry window as entered: all three days set, the end not before the start and the lock not before the
// end (one and the same day is valid).
bool isValidSequenceWindow(
    const std::optional<QDate>& startsOn, const std::optional<QDate>& endsOn, const std::optional<QDate>& locksOn);
// The lock day given when an end is picked and no lock day is set yet.
QDate defaultLockDate(const QDate& endsOn);

} // namespace quillora::academics

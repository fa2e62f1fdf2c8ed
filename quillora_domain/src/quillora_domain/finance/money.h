#pragma once

#include <QString>
#include <QVariant>

namespace quillora::finance {

// Amounts of the fee tables as whole integer counts of minor units (hundredths of the school's currency): fee
// arithmetic never works on floating-point amounts.
class Money {
public:
    // Whatever a fee column or a form holds: NULL gives 0, an integer n gives n x 100, anything else is read as
    // text ("-" first for a negative amount, every sign but digits and "." dropped, two decimals kept and the
    // rest cut, never rounded). A real goes through its shortest exact text, so 19.99 stays 1999. Never fails.
    // A real beyond kLargestMinor counts as that bound (fromNumber).
    static qint64 parse(const QVariant& value);
    // The amount a store holds as a number (a real the store converted the storage text to), read as the number it
    // is: its shortest exact text read as parse reads it, never by dropping the characters of an exponent. Beyond
    // ±kLargestMinor it counts as that bound, so that sums of such amounts never overflow; not a number gives 0.
    static qint64 fromNumber(double amount);
    // The largest amount of any fee column: a trillion units.
    static constexpr qint64 kLargestMinor = 100'000'000'000'000;
    // The text the amount columns store: "-" when negative, the whole units, "." and two digits.
    static QString toStorage(qint64 minor);
};

} // namespace quillora::finance

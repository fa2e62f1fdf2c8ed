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
    static qint64 parse(const QVariant& value);
    // The text the amount columns store: "-" when negative, the whole units, "." and two digits.
    static QString toStorage(qint64 minor);
};

} // namespace quillora::finance

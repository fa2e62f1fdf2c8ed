#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::reportcards {

// The card numbers a text names, each once, in the order first named: pieces apart at every run of commas,
// semicolons and white space; "a-b" (digits, a hyphen, digits, nothing else) names every number from the smaller
// bound to the larger; any other piece that reads as a whole number, with an optional sign, names itself; the rest
// is ignored. Only numbers from 1 to `cards` are kept, so a range however wide costs no more than the class.
QList<qint64> parseNumbers(const QString& text, qint64 cards);

// The codes a text names: pieces apart at every run of commas, semicolons and white space, trimmed, in upper case.
QStringList parseCodes(const QString& text);

// How the cards to print or save are chosen.
enum class CardChoice { wholeClass, ticked, byCode, byNumber };

// The pupils a choice picks out of the printable pupils (in list order, the first holding card 1): every one, the
// ticked ones as they were ticked, those whose code (in upper case) the codes text names, or those whose card number
// the numbers text names. The result keeps the list's order except for the ticked pupils.
QStringList chosenPupils(CardChoice choice, const QStringList& printable, const QStringList& ticked,
    const QHash<QString, QString>& codes, const QString& text);

} // namespace quillora::reportcards

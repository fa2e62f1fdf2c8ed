/*
 * Turns what a user typed or ticked into the list of pupil ids whose cards are wanted.
 * chosenPupils() sends the text through parseCodes() or parseNumbers(), which split it the same
 * way with pieces(), then walks the printable pupils and keeps those that match. The order typed
 * therefore does not affect the result.
 */
#include "features/reportcards/domain/card_choice.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

QStringList pieces(const QString& text)
{
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    return text.split(separators, Qt::SkipEmptyParts);
}

// Accepts ASCII digits only. An empty text fails, which keeps "5-" from passing as a range.
bool digitsOnly(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A bound as a number held to 0..cards+1, so that a bound past the class, however long, stands just beyond it.
qint64 heldBound(QStringView digits, qint64 cards)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // The callers have checked that the text is all digits, so a failed conversion can only mean
    // overflow.
    if (!ok)
        return cards + 1; // too long for 64 bits: beyond any class
    // Both 0 and cards + 1 lie outside the range add() keeps, so they are dropped there. With 30
    // cards, "28-99999" runs from 28 to 31 and keeps 28, 29 and 30.
    return std::clamp<qint64>(value, 0, cards + 1);
}

} // namespace

QList<qint64> parseNumbers(const QString& text, qint64 cards)
{
    QList<qint64> numbers;
    QSet<qint64> seen;
    // Filters the range and the number alike: "3,1-4" gives 3, 1, 2, 4.
    const auto add = [&](qint64 number) {
        if (number >= 1 && number <= cards && !seen.contains(number)) {
            seen.insert(number);
            numbers.append(number);
        }
    };
    for (const QString& piece : pieces(text)) {
        // The search starts at the second character so that a leading minus is not taken for the
        // hyphen of a range. "1 - 5" is split at its spaces beforehand and names just 1 and 5.
        const qsizetype hyphen = piece.indexOf(u'-', 1);
        if (hyphen > 0 && digitsOnly(QStringView(piece).left(hyphen))
            && digitsOnly(QStringView(piece).mid(hyphen + 1))) {
            const qint64 first = heldBound(QStringView(piece).left(hyphen), cards);
            const qint64 last = heldBound(QStringView(piece).mid(hyphen + 1), cards);
            // Taking the smaller bound first lets "5-3" name 3, 4 and 5.
            for (qint64 number = std::min(first, last); number <= std::max(first, last); ++number)
                add(number);
            continue;
        }
        const QStringView unsigned_
            = piece.startsWith(u'+') || piece.startsWith(u'-') ? QStringView(piece).mid(1) : QStringView(piece);
        if (!digitsOnly(unsigned_))
            continue;
        if (piece.startsWith(u'-'))
            continue; // a negative number is no card
        add(heldBound(unsigned_, cards));
    }
    return numbers;
}

QStringList parseCodes(const QString& text)
{
    QStringList codes;
    for (const QString& piece : pieces(text)) {
        const QString code = piece.trimmed().toUpper();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QStringList chosenPupils(CardChoice choice, const QStringList& printable, const QStringList& ticked,
    const QHash<QString, QString>& codes, const QString& text)
{
    switch (choice) {
    case CardChoice::wholeClass:
        return printable;
    case CardChoice::ticked:
        // Returned as given, without a check against `printable`.
        return ticked;
    case CardChoice::byCode: {
        const QStringList named = parseCodes(text);
        const QSet<QString> wanted(named.cbegin(), named.cend());
        QStringList chosen;
        for (const QString& id : printable) {
            // A pupil with no entry in `codes` gets an empty code here and is never picked by
            // code.
            const QString code = codes.value(id).toUpper();
            if (!code.isEmpty() && wanted.contains(code))
                chosen.append(id);
        }
        return chosen;
    }
    case CardChoice::byNumber: {
        const QList<qint64> numbers = parseNumbers(text, printable.size());
        const QSet<qint64> wanted(numbers.cbegin(), numbers.cend());
        QStringList chosen;
        for (qsizetype i = 0; i < printable.size(); ++i) {
            // Card numbers count from 1 and list positions from 0. For the pupils a, b, c, the
            // text "3 1" gives a, c.
            if (wanted.contains(i + 1))
                chosen.append(printable[i]);
        }
        return chosen;
    }
    }
    return {};
}

} // namespace quillora::reportcards

/*
 * Checks the sorting helpers: folding of case and accents, the comparators for names, codes,
 * numbers, numeric texts and dates, and the builders that turn a key into a comparator. Most tests
 * are tables whose rows give two values and the sign expected from comparing them. Each pair is
 * also compared the other way round, because a comparator that is not antisymmetric would make a
 * sort unreliable. The last test runs the builders on whole rows and compares the resulting order
 * of names.
 */
#include "core/utils/sort.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace quillora::utils;

namespace {

// Comparators promise only a sign, not a size, so results are reduced to -1, 0 or 1 before they
// are compared.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// An invalid QVariant stands for "no number". NaN is a valid QVariant and passes through as a
// value, so the two cases stay distinct.
std::optional<double> number(const QVariant& value)
{
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Every comparison table gives the expected order of (a, b); the swapped pair must give the opposite.
void addPairColumns()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
}

// Fetches the current row itself, so it works only inside a test whose data function called
// addPairColumns(). An expected 0 must hold in both directions.
template <typename Compare> void checkPair(Compare compare)
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(sign(compare(a, b)), expected);
    QCOMPARE(sign(compare(b, a)), -expected);
}

struct Row {
    QString name;
    QString code;
    std::optional<int> rank;
    QDateTime at;
};

QStringList names(const QList<Row>& rows)
{
    QStringList result;
    for (const Row& row : rows)
        result << row.name;
    return result;
}

} // namespace

class TestSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldsCaseAndAccents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii only lower-cased") << u"Form 2B"_s << u"form 2b"_s;
        QTest::newRow("acute") << u"école"_s << u"ecole"_s;
        QTest::newRow("capital accent") << u"ÉMILE"_s << u"emile"_s;
        QTest::newRow("sharp s") << u"Straße"_s << u"strasse"_s;
        QTest::newRow("ligatures") << u"Œuvre Æsop"_s << u"oeuvre aesop"_s;
        // Each group holds the variants of one base letter, so a letter lost from the table shows
        // up in its own group.
        QTest::newRow("every letter of the table") << u"àáâãäåā çćč èéêëēę ìíîïī ñń òóôõöøō ùúûüū ýÿ žźż šś ß æ œ"_s
                                                   << u"aaaaaaa ccc eeeeee iiiii nn ooooooo uuuuu yy zzz ss ss ae oe"_s;
        QTest::newRow("capitals of the table") << u"ÀÇÈÌÑÒÙÝŽŠÆŒ"_s << u"aceinouyzsaeoe"_s;
        // Ł is lower-cased but keeps its stroke, while ó and ź lose their accents.
        QTest::newRow("letters outside the table stay") << u"Łódź"_s << u"łodz"_s;
        // The emoji takes two UTF-16 units; both must survive, and the é after them must still be
        // folded.
        QTest::newRow("surrogate pair kept") << u"a😀é"_s << u"a😀e"_s;
    }

    void foldsCaseAndAccents()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(foldForSort(text), expected);
    }

    void comparesNames_data()
    {
        addPairColumns();
        // Both fold to "ecole", so the original texts decide: E is U+0045 and é is U+00E9. Only
        // identical texts may compare as 0.
        QTest::newRow("tie broken by plain order") << u"Ecole"_s << u"école"_s << -1;
        QTest::newRow("accent does not separate") << u"ecole"_s << u"Ecoles"_s << -1;
        QTest::newRow("e before É") << u"emile"_s << u"Émile"_s << -1;
        QTest::newRow("folded before tie") << u"Émile"_s << u"Zoé"_s << -1;
        QTest::newRow("case does not separate") << u"apple"_s << u"Banana"_s << -1;
        QTest::newRow("same text") << u"Zoé"_s << u"Zoé"_s << 0;
    }

    void comparesNames() { checkPair(compareText); }

    // The sort used here is not stable, so "emile" and "Émile" keep a fixed order only because the
    // comparator breaks their tie.
    void sortedNamesAreTheSameOnEveryRun()
    {
        QStringList list {u"Zoé"_s, u"Émile"_s, u"emile"_s};
        std::ranges::sort(list, lessBy(byText([](const QString& s) { return s; })));
        QCOMPARE(list, (QStringList {u"emile"_s, u"Émile"_s, u"Zoé"_s}));
    }

    void comparesCodesInNaturalOrder_data()
    {
        addPairColumns();
        // Digit runs count as numbers; character by character, "10" would come before "2".
        QTest::newRow("2 before 10") << u"CL2"_s << u"CL10"_s << -1;
        // Both runs are worth 7, so the leading zero decides and the shorter spelling goes first.
        QTest::newRow("7 before 07") << u"CL7"_s << u"CL07"_s << -1;
        QTest::newRow("letter after equal number") << u"CL10A"_s << u"CL10b"_s << -1;
        QTest::newRow("case across numbers") << u"a-2"_s << u"A-10"_s << -1;
        QTest::newRow("words and numbers") << u"Form 2"_s << u"Form 10"_s << -1;
        // Unlike names, codes that differ only in case or accent are equal, so their order in a
        // list depends on the sort being stable.
        QTest::newRow("equal but for case") << u"Form 1a"_s << u"FORM 1A"_s << 0;
        QTest::newRow("equal but for accent") << u"Élite 3"_s << u"elite 3"_s << 0;
        QTest::newRow("prefix first") << u"CL1"_s << u"CL1A"_s << -1;
        QTest::newRow("digit before letter") << u"1"_s << u"a"_s << -1;
        // These runs do not fit a signed 64-bit integer. The one with more digits is the larger,
        // and runs of the same length are decided by their digits.
        QTest::newRow("long runs by length") << u"X99999999999999999999"_s << u"X100000000000000000000"_s << -1;
        QTest::newRow("long runs of one length") << u"X99999999999999999998"_s << u"X99999999999999999999"_s << -1;
        QTest::newRow("equal long runs go on") << u"X99999999999999999999a"_s << u"X99999999999999999999b"_s << -1;
        QTest::newRow("both empty") << QString() << QString() << 0;
    }

    void comparesCodesInNaturalOrder() { checkPair(compareCodes); }

    void comparesNumbers_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("2 before 10") << QVariant(2) << QVariant(10) << -1;
        QTest::newRow("decimal against integer") << QVariant(2.5) << QVariant(2) << 1;
        QTest::newRow("negative first") << QVariant(-1) << QVariant(0) << -1;
        QTest::newRow("none after a number") << QVariant() << QVariant(-1e9) << 1;
        QTest::newRow("two nones") << QVariant() << QVariant() << 0;
        // The full order is numbers, then NaN, then no value. NaN needs a place of its own because
        // every < with it is false, which would leave the sort without a consistent order.
        QTest::newRow("nan after numbers") << QVariant(qQNaN()) << QVariant(1e300) << 1;
        QTest::newRow("nan before none") << QVariant(qQNaN()) << QVariant() << -1;
    }

    void comparesNumbers()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, expected);
        // The columns hold QVariant rather than QString, so checkPair() cannot be used and both
        // directions are written out.
        QCOMPARE(sign(compareNumbers(number(a), number(b))), expected);
        QCOMPARE(sign(compareNumbers(number(b), number(a))), -expected);
    }

    void readsTheFirstNumberOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("word and number") << u"Form 3"_s << QVariant(3.0);
        // The space groups thousands and the comma, followed by two digits, is the decimal mark:
        // 1250.5.
        QTest::newRow("grouped with decimal comma") << u"1 250,50 F"_s << QVariant(1250.5);
        // A separator followed by exactly three digits is read as grouping, so this is 12345 and
        // not 12.345.
        QTest::newRow("point before three digits groups") << u"12.345"_s << QVariant(12345.0);
        QTest::newRow("grouping point and decimal comma") << u"1.234,5"_s << QVariant(1234.5);
        // The escape takes exactly four hex digits, so the text is 1, a no-break space, 000, a
        // space and 000.
        QTest::newRow("no-break space groups") << u"1\u00a0000 000"_s << QVariant(1000000.0);
        QTest::newRow("comma before one digit") << u"3,5"_s << QVariant(3.5);
        QTest::newRow("comma before three digits") << u"3,500"_s << QVariant(3500.0);
        // The comma already serves as the decimal mark, so the point cannot be a second one and
        // reading stops at 1.25.
        QTest::newRow("separator after the decimal point ends") << u"1,25.3"_s << QVariant(1.25);
        QTest::newRow("trailing point skipped") << u"5. Next"_s << QVariant(5.0);
        QTest::newRow("minus sign") << u"-4 pts"_s << QVariant(-4.0);
        // A dash directly before the digits counts as a minus even when it joins a word to a
        // number.
        QTest::newRow("dash before the number") << u"Class A-5"_s << QVariant(-5.0);
        QTest::newRow("only the first minus") << u"x - y - 7"_s << QVariant(-7.0);
        QTest::newRow("minus alone") << u"-"_s << QVariant();
        QTest::newRow("no digits") << u"Form A"_s << QVariant();
    }

    void readsTheFirstNumberOfAText()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The optionals are compared whole, so a text without a number must give no value rather
        // than 0.
        QCOMPARE(numberInText(text), number(expected));
    }

    void comparesNumericTexts_data()
    {
        addPairColumns();
        QTest::newRow("by number") << u"Form 2"_s << u"Form 10"_s << -1;
        // The first text reads as 3.5 and the second as 3500, by the three-digit rule for
        // separators.
        QTest::newRow("decimal before thousands") << u"3,5"_s << u"3,500"_s << -1;
        QTest::newRow("text without digits last") << u"Form 100"_s << u"Form A"_s << -1;
        // Both numbers are 2, so the texts decide; they fold alike, and A precedes a.
        QTest::newRow("equal numbers by text") << u"2 Apples"_s << u"2 apples"_s << -1;
        QTest::newRow("no numbers by text") << u"alpha"_s << u"Beta"_s << -1;
    }

    void comparesNumericTexts() { checkPair(compareNumericText); }

    void comparesDateTexts_data()
    {
        addPairColumns();
        QTest::newRow("dates") << u"2024-01-05"_s << u"2024-12-01"_s << -1;
        QTest::newRow("trimmed") << u" 2024-01-05 "_s << u"2024-01-06"_s << -1;
        // 09:30 at +01:00 is 08:30 UTC, earlier than 09:00 UTC, although its text would sort
        // later.
        QTest::newRow("date-times across offsets") << u"2024-01-05T09:30:00+01:00"_s << u"2024-01-05T09:00:00Z"_s << -1;
        QTest::newRow("blank after a date") << u"2030-01-01"_s << u"  "_s << -1;
        QTest::newRow("unparsable after a date") << u"2030-01-01"_s << u"soon"_s << -1;
        // Month 13 cannot be parsed, so the text sorts after real dates, just like a blank.
        QTest::newRow("impossible date") << u"2030-01-01"_s << u"2024-13-01"_s << -1;
        QTest::newRow("two blanks by text") << QString() << u" "_s << -1;
        // Trimming applies to parsing only. The dates are equal, so the untrimmed texts are
        // compared, and the leading space sorts before the digit 2.
        QTest::newRow("same date by text") << u"2024-01-05"_s << u" 2024-01-05"_s << 1;
    }

    void comparesDateTexts() { checkPair(compareDateText); }

    void buildersCompareItemsByKey()
    {
        const QDateTime jan(QDate(2024, 1, 5), QTime(8, 0), Qt::UTC);
        // The input order differs from every order expected below, so no check passes by leaving
        // the list alone. The second row has neither rank nor date, to show where missing keys go.
        const QList<Row> rows {
            {u"Émile"_s, u"CL10"_s, 3, jan.addDays(30)},
            {u"zoé"_s, u"CL2"_s, std::nullopt, QDateTime()},
            {u"Ada"_s, u"cl07"_s, 1, jan},
        };
        // Sorts a fresh copy each time, so no check starts from the result of the one before.
        const auto sorted = [&](auto comparator) {
            QList<Row> copy = rows;
            std::ranges::stable_sort(copy, lessBy(comparator));
            return names(copy);
        };
        QCOMPARE(sorted(byText(&Row::name)), (QStringList {u"Ada"_s, u"Émile"_s, u"zoé"_s}));
        // The numbers in the codes are 2, 7 and 10; neither the lower case nor the leading zero of
        // "cl07" moves it.
        QCOMPARE(sorted(byCode(&Row::code)), (QStringList {u"zoé"_s, u"Ada"_s, u"Émile"_s}));
        QCOMPARE(sorted(byNumber(&Row::rank)), (QStringList {u"Ada"_s, u"Émile"_s, u"zoé"_s}));
        QCOMPARE(sorted(byDate(&Row::at)), (QStringList {u"Ada"_s, u"Émile"_s, u"zoé"_s}));
        // An invalid QDateTime gives an empty string, so zoé comes last here as a blank text.
        QCOMPARE(sorted(byDateText([](const Row& r) { return r.at.toString(Qt::ISODate); })),
            (QStringList {u"Ada"_s, u"Émile"_s, u"zoé"_s}));
    }
};

// Nothing here needs a widget, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestSort)
#include "test_sort.moc"

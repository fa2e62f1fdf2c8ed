// Typed marks: plain numbers, fractions and formulas become clamped, rounded marks or one of four error texts.
#include "quillora_domain/grading/mark_input.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::grading::evaluateMark;
using quillora::grading::MarkParse;

// Registers the type with QVariant, which carries the test data between addColumn and QFETCH.
Q_DECLARE_METATYPE(MarkParse)

namespace {

// Builds the expected result of a mark that was read: a value, the adjusted flag and no error.
MarkParse mark(double value, bool adjusted)
{
    return {value, adjusted, std::nullopt};
}

// Prints a parse for a failure message, looking at the error first, then the value, and otherwise
// calling it empty. Seventeen significant digits tell any two different doubles apart, so a
// mismatch in the last bit still shows. The text comes from qstrdup because QTest frees the
// returned array itself.
char* describe(const MarkParse& parse)
{
    const QString text = parse.error ? u"error \""_s + *parse.error + u'"'
        : parse.value ? QString::number(*parse.value, 'g', 17) + (parse.adjusted ? u" adjusted"_s : u""_s)
                      : u"empty"_s;
    return qstrdup(text.toUtf8().constData());
}

} // namespace

namespace QTest {
// QCOMPARE finds this specialization when it prints a mismatch. It has to stand before the first
// comparison of two MarkParse values in this file, or the generic version would be instantiated
// first.
template <> char* toString(const MarkParse& parse)
{
    return describe(parse);
}
} // namespace QTest

class TestMarkInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The adjusted flag is true when the mark was rounded or clamped, and for each fraction or
    // formula that gives a mark, even when the arithmetic is exact: 18/20 on 20 is 18 and still
    // adjusted. Another spelling of the same number, such as 15.0 or 1.5e1, leaves it false.
    void evaluate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("maxScore");
        QTest::addColumn<MarkParse>("expected");

        QTest::newRow("empty") << u""_s << 20.0 << MarkParse::empty;
        QTest::newRow("only spaces") << u"   "_s << 20.0 << MarkParse::empty;
        QTest::newRow("15") << u"15"_s << 20.0 << mark(15, false);
        QTest::newRow("15.0") << u"15.0"_s << 20.0 << mark(15, false);
        QTest::newRow("12.50") << u"12.50"_s << 20.0 << mark(12.5, false);
        QTest::newRow("spaces around") << u"  14 "_s << 20.0 << mark(14, false);
        QTest::newRow("12.345 rounds up") << u"12.345"_s << 20.0 << mark(12.35, true);
        // The nearest double to 1.005 is just under the half, so the mark is 1 and not 1.01. Marks
        // therefore follow a different rule from roundHalfAwayFromZero, which gives 1.01 for the
        // same number.
        QTest::newRow("1.005 rounds on its binary value") << u"1.005"_s << 20.0 << mark(1, true);
        QTest::newRow("0.125") << u"0.125"_s << 20.0 << mark(0.13, true);
        QTest::newRow(".5 and 5. read") << u".5"_s << 20.0 << mark(0.5, false);
        QTest::newRow("trailing point") << u"5."_s << 20.0 << mark(5, false);
        QTest::newRow("exponent") << u"1.5e1"_s << 20.0 << mark(15, false);
        QTest::newRow("leading plus") << u"+7"_s << 20.0 << mark(7, false);
        QTest::newRow("25 clamped") << u"25"_s << 20.0 << mark(20, true);
        QTest::newRow("-3 clamped") << u"-3"_s << 20.0 << mark(0, true);
        QTest::newRow("13 over 12.5") << u"13"_s << 12.5 << mark(12.5, true);
        QTest::newRow("18/20") << u"18/20"_s << 20.0 << mark(18, true);
        // A fraction is scaled to the maximum score: 9 / 10 * 40 = 36.
        QTest::newRow("9/10 on 40") << u"9/10"_s << 40.0 << mark(36, true);
        QTest::newRow("spaces around the slash") << u"18 / 20"_s << 20.0 << mark(18, true);
        QTest::newRow("18/0") << u"18/0"_s << 20.0 << MarkParse::divideByZero;
        // Negative zero compares equal to zero, so it gets the same error as 18/0.
        QTest::newRow("18/-0") << u"18/-0"_s << 20.0 << MarkParse::divideByZero;
        QTest::newRow("1/2/3") << u"1/2/3"_s << 20.0 << MarkParse::badFraction;
        // The empty part after the last slash counts as a third part, so this is a bad fraction.
        // With only two parts, as in 5/ below, an empty one is not a number instead.
        QTest::newRow("1/2/") << u"1/2/"_s << 20.0 << MarkParse::badFraction;
        QTest::newRow("5/") << u"5/"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("/5") << u"/5"_s << 20.0 << MarkParse::notANumber;
        // NaN is read as a number here and refused for not being finite, hence a different error
        // from letters.
        QTest::newRow("18/NaN") << u"18/NaN"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("=8+9") << u"=8+9"_s << 20.0 << mark(17, true);
        QTest::newRow("=(12+15)/2") << u"=(12+15)/2"_s << 20.0 << mark(13.5, true);
        QTest::newRow("=2*(3+4) spaced") << u"= 2 * ( 3 + 4 ) "_s << 20.0 << mark(14, true);
        QTest::newRow("=2*3+4") << u"=2*3+4"_s << 20.0 << mark(10, true);
        QTest::newRow("=2+3*4") << u"=2+3*4"_s << 20.0 << mark(14, true);
        // Subtraction runs from left to right: (10 - 2) - 3 = 5, where grouping from the right
        // would give 11.
        QTest::newRow("=10-2-3") << u"=10-2-3"_s << 20.0 << mark(5, true);
        QTest::newRow("=30 clamped") << u"=30"_s << 20.0 << mark(20, true);
        QTest::newRow("= alone") << u"="_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("=8+") << u"=8+"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("=(8+9") << u"=(8+9"_s << 20.0 << MarkParse::notANumber;
        // Formulas take no leading sign, although the plain entries -3 and +7 are read.
        QTest::newRow("=-2") << u"=-2"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("=+2") << u"=+2"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("=8 9") << u"=8 9"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("=1.2.3") << u"=1.2.3"_s << 20.0 << MarkParse::notANumber;
        // The exponent form belongs to plain numbers: 1.5e1 is read above, while the same notation
        // in a formula is refused.
        QTest::newRow("=2e1") << u"=2e1"_s << 20.0 << MarkParse::notANumber;
        // Division by zero inside a formula is reported through its result, which is not finite,
        // so the text differs from that of the fraction 18/0.
        QTest::newRow("=1/0") << u"=1/0"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("=0/0") << u"=0/0"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("Infinity") << u"Infinity"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("-Infinity") << u"-Infinity"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("NaN") << u"NaN"_s << 20.0 << MarkParse::invalidValue;
        QTest::newRow("1e400 overflows") << u"1e400"_s << 20.0 << MarkParse::invalidValue;
        // Too small for a double, the number becomes 0 without counting as adjusted, whereas 1e400
        // on the other side of the range is an error.
        QTest::newRow("1e-400 is 0") << u"1e-400"_s << 20.0 << mark(0, false);
        // The comma is a decimal mark too, never a thousands separator.
        QTest::newRow("12,5") << u"12,5"_s << 20.0 << mark(12.5, false);
        QTest::newRow(",5") << u",5"_s << 20.0 << mark(0.5, false);
        // 7.5 / 10 * 20 = 15, so the comma is read inside each part of a fraction as well.
        QTest::newRow("a comma in a fraction") << u"7,5/10"_s << 20.0 << mark(15, true);
        QTest::newRow("a comma in a formula") << u"=(12,5+13,5)/2"_s << 20.0 << mark(13, true);
        QTest::newRow("two commas") << u"1,2,3"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("a comma and a point") << u"1,2.3"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("letters") << u"abc"_s << 20.0 << MarkParse::notANumber;
        QTest::newRow("a point alone") << u"."_s << 20.0 << MarkParse::notANumber;
        // A hundred thousand open brackets must end in an ordinary error and not exhaust the
        // stack. The formula would be valid if it were shallower, as the next row shows with four
        // levels.
        QTest::newRow("nested far too deep")
            << u"="_s + QString(100000, u'(') + u"1"_s + QString(100000, u')') << 20.0 << MarkParse::notANumber;
        QTest::newRow("nested as a person would") << u"=((((2))))"_s << 20.0 << mark(2, true);
    }
    void evaluate()
    {
        QFETCH(QString, typed);
        QFETCH(double, maxScore);
        QFETCH(MarkParse, expected);
        QCOMPARE(evaluateMark(typed, maxScore), expected);
    }

    void errorTexts_data()
    {
        QTest::addColumn<MarkParse>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("bad fraction") << MarkParse::badFraction << u"Bad fraction"_s;
        QTest::newRow("divide by zero") << MarkParse::divideByZero << u"Divide by zero"_s;
        QTest::newRow("not a number") << MarkParse::notANumber << u"Not a number"_s;
        QTest::newRow("invalid value") << MarkParse::invalidValue << u"Invalid value"_s;
    }
    // An error carries its fixed text and never a value.
    void errorTexts()
    {
        QFETCH(MarkParse, result);
        QFETCH(QString, text);
        // An empty optional is unequal to any string, so this also proves that the error is set.
        QCOMPARE(result.error, text);
        QVERIFY(!result.value);
        QVERIFY(!result.adjusted);
    }
};

QTEST_GUILESS_MAIN(TestMarkInput)
#include "test_mark_input.moc"

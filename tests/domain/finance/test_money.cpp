// Amounts as exact integer cents: whatever a fee column or form holds, and the text written back.
#include "quillora_domain/finance/money.h"

#include <QRandomGenerator>
#include <QTest>

using quillora::finance::Money;

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        // The value is what a column or form may hold, as a number or as text; minor is the
        // expected amount in cents.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("null") << QVariant() << qint64(0);
        // Text without a digit reads as 0; the result has no separate sign for unreadable input.
        QTest::newRow("empty text") << QVariant(QString()) << qint64(0);
        QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << qint64(0);
        QTest::newRow("lone minus") << QVariant(QStringLiteral("-")) << qint64(0);
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << qint64(0);
        // A number is in whole units, not cents, so 12 becomes 1200.
        QTest::newRow("integer") << QVariant(12) << qint64(1200);
        QTest::newRow("long integer") << QVariant(qint64(7)) << qint64(700);
        QTest::newRow("real 12.5") << QVariant(12.5) << qint64(1250);
        QTest::newRow("real 1500.0") << QVariant(1500.0) << qint64(150000);
        // The nearest double to 19.99 lies just below it, so multiplying by 100 and cutting would
        // give 1998. The sum 0.1 + 0.2 in the next row lies just above 0.3 and must still give 30.
        QTest::newRow("real 19.99") << QVariant(19.99) << qint64(1999);
        QTest::newRow("real 0.1 + 0.2") << QVariant(0.1 + 0.2) << qint64(30);
        QTest::newRow("text 12.5") << QVariant(QStringLiteral("12.5")) << qint64(1250);
        QTest::newRow("text 12.05") << QVariant(QStringLiteral("12.05")) << qint64(1205);
        QTest::newRow("text .5") << QVariant(QStringLiteral(".5")) << qint64(50);
        QTest::newRow("text 5.") << QVariant(QStringLiteral("5.")) << qint64(500);
        QTest::newRow("thousands comma") << QVariant(QStringLiteral("1,234.50")) << qint64(123450);
        // Only the point separates cents. Blank and comma are both dropped, so this reads as
        // 123450 units, which is 12345000 cents.
        QTest::newRow("decimal comma is dropped") << QVariant(QStringLiteral("1 234,50")) << qint64(12345000);
        QTest::newRow("currency prefix") << QVariant(QStringLiteral("USD 7.25")) << qint64(725);
        QTest::newRow("negative") << QVariant(QStringLiteral("-12.34")) << qint64(-1234);
        QTest::newRow("blank then negative") << QVariant(QStringLiteral(" -0.5")) << qint64(-50);
        // A minus counts if it stands before the first digit, even with a blank between; after the
        // digits it is ignored, as the next row shows.
        QTest::newRow("minus blank digit") << QVariant(QStringLiteral("- 3")) << qint64(-300);
        QTest::newRow("trailing minus is positive") << QVariant(QStringLiteral("3-")) << qint64(300);
        QTest::newRow("parentheses are positive") << QVariant(QStringLiteral("(4)")) << qint64(400);
        // Decimals after the second are cut off, so 12.999 in the next row stays at 1299 and does
        // not become 1300.
        QTest::newRow("third decimal is cut") << QVariant(QStringLiteral("12.349")) << qint64(1234);
        QTest::newRow("never rounded") << QVariant(QStringLiteral("12.999")) << qint64(1299);
        QTest::newRow("long real text") << QVariant(QStringLiteral("0.30000000000000004")) << qint64(30);
        // A second point ends the cents, which leaves 12 and 34.
        QTest::newRow("parts after the second") << QVariant(QStringLiteral("12.34.56")) << qint64(1234);
        // A whole part beyond the range of qint64 counts as 0 while the cents are still read,
        // hence 50.
        QTest::newRow("whole too large") << QVariant(QStringLiteral("99999999999999999999.50")) << qint64(50);
    }
    void parse()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, minor);
        QCOMPARE(Money::parse(value), minor);
    }

    void toStorage_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00");
        QTest::newRow("cents") << qint64(5) << QStringLiteral("0.05");
        // Integer division of -5 by 100 gives 0 and loses the sign, so the minus has to be written
        // separately from the units.
        QTest::newRow("negative cents") << qint64(-5) << QStringLiteral("-0.05");
        QTest::newRow("one unit") << qint64(100) << QStringLiteral("1.00");
        QTest::newRow("units and cents") << qint64(123405) << QStringLiteral("1234.05");
        QTest::newRow("negative units and cents") << qint64(-123405) << QStringLiteral("-1234.05");
    }
    void toStorage()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, text);
        QCOMPARE(Money::toStorage(minor), text);
    }

    void storageReadsBack()
    {
        // The fixed seed gives the same 2000 amounts on each run, so a failure can be repeated.
        QRandomGenerator random(56);
        // The amounts range over about 92233720368547758 cents either side of zero, a hundredth of
        // what qint64 holds, so negative and very large values are both covered.
        const qint64 limit = std::numeric_limits<qint64>::max() / 100;
        for (int i = 0; i < 2000; ++i) {
            const qint64 minor = random.bounded(-limit, limit);
            QCOMPARE(Money::parse(Money::toStorage(minor)), minor);
        }
    }
};

QTEST_APPLESS_MAIN(TestMoney)
#include "test_money.moc"

/*
 * Tests the functions that turn an English and a French text into one bilingual text.
 * joinBilingual takes finished texts, while mergeBilingual takes templates with numbered slots and
 * the values to fill them. Templates pass through slotTemplate first, which rewrites "{0}" into
 * the internal slot form that fillTemplate and mergeBilingual read. The rows sit on both sides of
 * the length limits, and further tests cover slots without a value and malformed slots.
 */
#include "l10n/bilingual_text.h"
#include "l10n/message_rendering.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quillora::l10n::fillTemplate;
using quillora::l10n::detail::slotTemplate;

namespace {

// Builds texts of an exact length in UTF-16 units, the measure the limits are counted in.
QString repeated(QChar c, int count)
{
    return QString(count, c);
}

} // namespace

class BilingualTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinBilingual_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("joined");

        QTest::newRow("equal texts once") << u"Type"_s << u"Type"_s << u"Type"_s;
        QTest::newRow("equality is case-sensitive") << u"Type"_s << u"type"_s << u"Type / type"_s;
        QTest::newRow("both empty") << QString() << QString() << QString();
        // The limit applies to each text by itself: 60 units still allow one line, 61 in either
        // language force two.
        QTest::newRow("60 units: one line") << repeated(u'e', 60) << u"Court"_s << repeated(u'e', 60) + u" / Court"_s;
        QTest::newRow("61 units: two lines") << repeated(u'e', 61) << u"Court"_s << repeated(u'e', 61) + u"\nCourt"_s;
        QTest::newRow("long French: two lines")
            << u"Short"_s << repeated(u'f', 61) << u"Short\n"_s + repeated(u'f', 61);
        // An accented letter is one unit. Counting UTF-8 bytes would make each text 120 long and
        // split the line, though here the joined result may reach 123 units.
        QTest::newRow("accents count once")
            << repeated(u'é', 60) << repeated(u'à', 60) << repeated(u'é', 60) + u" / "_s + repeated(u'à', 60);
    }

    void joinBilingual()
    {
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QString, joined);
        QCOMPARE(quillora::l10n::joinBilingual(english, french), joined);
    }

    void mergeBilingual_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("merged");

        // A template that ends in its single slot is treated as a label: the cores are joined and
        // the value is printed once.
        QTest::newRow("label and value") << u"School code: {0}"_s << u"Code de l'établissement : {0}"_s
                                         << QVariantList {u"X12"_s} << u"School code / Code de l'établissement: X12"_s;
        // The cores are compared without their separators, so ": " and " : " do not keep them
        // apart.
        QTest::newRow("equal cores: one label")
            << u"Code: {0}"_s << u"Code : {0}"_s << QVariantList {u"A7"_s} << u"Code: A7"_s;
        QTest::newRow("English separator, trailing blanks kept")
            << u"Report card:  {0}"_s << u"Bulletin : {0}"_s << QVariantList {3} << u"Report card / Bulletin:  3"_s;
        QTest::newRow("no separator") << u"Total{0}"_s << u"Somme{0}"_s << QVariantList {4} << u"Total / Somme4"_s;
        QTest::newRow("two slots are no label")
            << u"Page {0} of {1}"_s << u"Page {0} sur {1}"_s << QVariantList {2, 5} << u"Page 2 of 5 / Page 2 sur 5"_s;
        // With nothing before the colon there is no label to join, so both templates are filled
        // and joined whole.
        QTest::newRow("colon alone has no core")
            << u": {0}"_s << u" : {0}"_s << QVariantList {u"v"_s} << u": v /  : v"_s;
        // The separator counts towards the label limit of 32: 31 letters plus ": " make 33, so the
        // value is repeated in both halves. The next row, with 30 letters, just fits.
        QTest::newRow("33-unit label is no label")
            << repeated(u'L', 31) + u": {0}"_s << u"Étiquette : {0}"_s << QVariantList {u"v"_s}
            << repeated(u'L', 31) + u": v / Étiquette : v"_s;
        QTest::newRow("32-unit label is a label") << repeated(u'L', 30) + u": {0}"_s << u"Étiquette : {0}"_s
                                                  << QVariantList {u"v"_s} << repeated(u'L', 30) + u" / Étiquette: v"_s;
        // Once the label form is ruled out, the filled length decides: 38 + 2 + 21 = 61 units,
        // hence two lines.
        QTest::newRow("40-unit label, long fill: two lines")
            << repeated(u'L', 38) + u": {0}"_s << u"Étiquette : {0}"_s << QVariantList {repeated(u'v', 21)}
            << repeated(u'L', 38) + u": "_s + repeated(u'v', 21) + u"\nÉtiquette : "_s + repeated(u'v', 21);
        QTest::newRow("slot not at the end is no label")
            << u"{0} outstanding"_s << u"{0} restant dû"_s << QVariantList {u"5 000"_s}
            << u"5 000 outstanding / 5 000 restant dû"_s;
        QTest::newRow("slots in another order")
            << u"Paid {1} of {0}"_s << u"Payé {1} sur {0}"_s << QVariantList {u"50 000"_s, u"20 000"_s}
            << u"Paid 20 000 of 50 000 / Payé 20 000 sur 50 000"_s;
        QTest::newRow("null value") << u"Deleted by {0}, {1}"_s << u"Supprimé par {0}, {1}"_s
                                    << QVariantList {QVariant(), u"today"_s}
                                    << u"Deleted by null, today / Supprimé par null, today"_s;
        QTest::newRow("same slot twice") << u"{0} and {0}"_s << u"{0} et {0}"_s << QVariantList {1}
                                         << u"1 and 1 / 1 et 1"_s;
        QTest::newRow("equal fills once")
            << u"{1} /{0}"_s << u"{1} /{0}"_s << QVariantList {20, u"Maths"_s} << u"Maths /20"_s;
    }

    void mergeBilingual()
    {
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QVariantList, values);
        QFETCH(QString, merged);
        QCOMPARE(quillora::l10n::mergeBilingual(slotTemplate(english), slotTemplate(french), values), merged);
    }

    void slotsWithoutValuesFail_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QVariantList>("values");

        // Two values cover indexes 0 and 1, so slot 2 has nothing to print and must raise an
        // error.
        QTest::newRow("index past the values") << u"Page {0} of {2}"_s << QVariantList {1, 2};
        QTest::newRow("label form without a value") << u"Code: {0}"_s << QVariantList {};
        // The index is too large for an integer type and must end in the same exception, not wrap
        // round to a valid slot.
        QTest::newRow("huge index") << u"{99999999999999999999999} left"_s << QVariantList {1};
    }

    void slotsWithoutValuesFail()
    {
        QFETCH(QString, english);
        QFETCH(QVariantList, values);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
            (void)quillora::l10n::mergeBilingual(slotTemplate(english), slotTemplate(u"Code : {0}"), values));
    }

    void onlyWellFormedSlotsAreFilled()
    {
        // The internal slot is a NUL, digits and a NUL. The first NUL is followed by "b" and stays
        // as text, NUL 12 NUL is replaced, and the last NUL stays. Index 12 is why 13 values are
        // passed.
        const QString text = u"a"_s + QChar(0) + u"b"_s + QChar(0) + u"12"_s + QChar(0) + QChar(0);
        QCOMPARE(fillTemplate(text, QVariantList(13, u"x"_s)), u"a"_s + QChar(0) + u"bx"_s + QChar(0));
        // Braces without a number inside are ordinary text, so just "{1}" is replaced, by the
        // second value.
        QCOMPARE(fillTemplate(slotTemplate(u"{a} {} {1}"), {0, 1}), u"{a} {} 1"_s);
    }
};

QTEST_GUILESS_MAIN(BilingualTextTest)
#include "test_bilingual_text.moc"

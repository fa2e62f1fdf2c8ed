// Values as people and spreadsheets write them: a gender word into the stored letter, a date of birth into its day
// under the school's order, an amount with spaces and a decimal comma into a number.
#include "quillora_domain/finance/written_amount.h"
#include "quillora_domain/people/birth_date.h"
#include "quillora_domain/people/gender.h"

#include <QTest>

using namespace Qt::StringLiterals;
namespace people = quillora::domain::people;
using people::DateOrder;

// Needed for DateOrder to travel through the QVariant cells of the data tables.
Q_DECLARE_METATYPE(DateOrder)

class TestWrittenValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void genders_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Case, accents and surrounding blanks make no difference, and French and English words
        // are both accepted. The literals are UTF-8 bytes, so they go through fromUtf8 to keep the
        // ç of Garçon.
        for (const char* male :
            {"G", "Garçon", "garcon", "boy", "M", "male", "Male", "H", "Homme", " homme ", "masculin"})
            QTest::newRow(male) << QString::fromUtf8(male) << u"M"_s;
        for (const char* female : {"F", "Fille", "girl", "Femme", "female", "Féminin", "FEMALE"})
            QTest::newRow(female) << QString::fromUtf8(female) << u"F"_s;
        // Words are matched whole: Mme starts with the accepted letter M and is still refused. The
        // row names put the text in quotes so that the blank entries can be told apart in the
        // output.
        for (const char* other : {"", "  ", "x", "Mme", "mixte", "2"})
            QTest::newRow(qPrintable(u"refused '%1'"_s.arg(QString::fromUtf8(other))))
                << QString::fromUtf8(other) << QString();
    }
    void genders()
    {
        QFETCH(QString, written);
        QFETCH(QString, stored);
        // A refusal is an empty optional, and value_or turns it into the empty string that the
        // table uses for it.
        QCOMPARE(people::storedGenderOf(written).value_or(QString()), stored);
    }

    // A French or bilingual school writes the day first whatever the country, while an English one
    // depends on it: Cameroon, under either spelling or its code, means day first, and another
    // country or none means month first. The country is matched without regard to case or
    // surrounding blanks.
    void schoolOrders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<DateOrder>("order");
        QTest::newRow("French school") << u"fr"_s << u"France"_s << DateOrder::dayFirst;
        QTest::newRow("bilingual school") << u"bilingual"_s << QString() << DateOrder::dayFirst;
        QTest::newRow("English school in Cameroon") << u"en"_s << u"Cameroon"_s << DateOrder::dayFirst;
        QTest::newRow("English school, Cameroun") << u"en"_s << u" cameroun "_s << DateOrder::dayFirst;
        QTest::newRow("English school, CM") << u"en"_s << u"CM"_s << DateOrder::dayFirst;
        QTest::newRow("English school elsewhere") << u"en"_s << u"United States"_s << DateOrder::monthFirst;
        QTest::newRow("English school, no country") << u"en"_s << QString() << DateOrder::monthFirst;
    }
    void schoolOrders()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(DateOrder, order);
        QCOMPARE(people::schoolDateOrder(language, country), order);
    }

    void birthDates_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<DateOrder>("order");
        QTest::addColumn<QString>("day"); // ISO; empty: refused
        const DateOrder dayFirst = DateOrder::dayFirst;
        const DateOrder monthFirst = DateOrder::monthFirst;
        // An ISO date ignores the school's order: with month first it is still 5 April.
        QTest::newRow("ISO") << u"2012-04-05"_s << monthFirst << u"2012-04-05"_s;
        // The time is dropped and only the day is kept.
        QTest::newRow("ISO with a time") << u"2012-04-05T00:00:00"_s << dayFirst << u"2012-04-05"_s;
        QTest::newRow("05/04/2012 day first") << u"05/04/2012"_s << dayFirst << u"2012-04-05"_s;
        QTest::newRow("05/04/2012 month first") << u"05/04/2012"_s << monthFirst << u"2012-05-04"_s;
        QTest::newRow("5/4/12 day first") << u"5/4/12"_s << dayFirst << u"2012-04-05"_s;
        QTest::newRow("5/4/12 month first") << u"5/4/12"_s << monthFirst << u"2012-05-04"_s;
        // Year 98 read as 2098 would lie beyond the reference year 2026, so it becomes 1998,
        // whereas 12 in the rows above stays 2012.
        QTest::newRow("a two-digit year past this one") << u"5/4/98"_s << dayFirst << u"1998-04-05"_s;
        QTest::newRow("dots") << u"31.12.2011"_s << dayFirst << u"2011-12-31"_s;
        QTest::newRow("dashes") << u"31-12-2011"_s << dayFirst << u"2011-12-31"_s;
        QTest::newRow("31 décembre 2011") << u"31 décembre 2011"_s << dayFirst << u"2011-12-31"_s;
        // A month written as a word leaves nothing for the order to decide, so month first gives
        // the same day as the row above. Case and the missing accent do not matter either.
        QTest::newRow("31 decembre 2011 unaccented") << u"31 DECEMBRE 2011"_s << monthFirst << u"2011-12-31"_s;
        QTest::newRow("1er mars 2012") << u"1er mars 2012"_s << dayFirst << u"2012-03-01"_s;
        QTest::newRow("December 31, 2011") << u"December 31, 2011"_s << dayFirst << u"2011-12-31"_s;
        QTest::newRow("Dec. 31 2011") << u"Dec. 31 2011"_s << monthFirst << u"2011-12-31"_s;
        QTest::newRow("31 Dec 2011") << u"31 Dec 2011"_s << monthFirst << u"2011-12-31"_s;
        QTest::newRow("févr. French short month") << u"5 févr. 2012"_s << dayFirst << u"2012-02-05"_s;
        // The order is never swapped to rescue a date. 31 cannot be a month, so the date is
        // refused, since a silent swap would hide a file written in the other order.
        QTest::newRow("31/12/2011 month first: no month 31") << u"31/12/2011"_s << monthFirst << QString();
        QTest::newRow("12/31/2011 day first: no month 31") << u"12/31/2011"_s << dayFirst << QString();
        // 2012 is a leap year, so its February ends on the 29th and the 31st is refused instead of
        // rolling over into March.
        QTest::newRow("no 31 February") << u"31/02/2012"_s << dayFirst << QString();
        QTest::newRow("in the future") << u"01/01/2999"_s << dayFirst << QString();
        QTest::newRow("mixed separators") << u"05/04-2012"_s << dayFirst << QString();
        QTest::newRow("an unknown month") << u"31 Brumaire 2011"_s << dayFirst << QString();
        QTest::newRow("words") << u"last spring"_s << dayFirst << QString();
        QTest::newRow("a spreadsheet serial number") << u"40909"_s << dayFirst << QString();
    }
    void birthDates()
    {
        QFETCH(QString, written);
        QFETCH(DateOrder, order);
        QFETCH(QString, day);
        // The reference day is passed in and fixed, so the results do not change with the clock.
        // It decides which century a two-digit year gets and which dates lie in the future.
        const std::optional<QDate> read = people::readBirthDate(written, order, QDate(2026, 12, 16));
        QCOMPARE(read ? read->toString(Qt::ISODate) : QString(), day);
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("written");
        // The value -1 can stand for a refusal because no accepted amount is negative, as the row
        // for -5000 shows.
        QTest::addColumn<double>("amount"); // -1: refused
        QTest::newRow("digits") << u"120000"_s << 120000.0;
        QTest::newRow("120 000") << u"120 000"_s << 120000.0;
        // The escape takes exactly four hex digits, so the three zeros after 00a0 belong to the
        // amount.
        QTest::newRow("no-break space groups") << u"120\u00a0000"_s << 120000.0;
        QTest::newRow("narrow no-break space groups") << u"1\u202f200\u202f000"_s << 1200000.0;
        QTest::newRow("95000,50") << u"95000,50"_s << 95000.5;
        QTest::newRow("95 000,50") << u"95 000,50"_s << 95000.5;
        QTest::newRow("95000.5") << u"95000.5"_s << 95000.5;
        // When both marks appear, the last one is the decimal mark: the point here, the comma in
        // the next row.
        QTest::newRow("120,000.00") << u"120,000.00"_s << 120000.0;
        QTest::newRow("120.000,50") << u"120.000,50"_s << 120000.5;
        // A single comma followed by three digits separates thousands, so this is 95000 and not
        // 95. With two digits after it, as in 95000,50, it is the decimal mark.
        QTest::newRow("a lone comma before three digits groups") << u"95,000"_s << 95000.0;
        // If the comma separates thousands it cannot mark the decimals too, so the amount is
        // refused and not guessed.
        QTest::newRow("the same mark twice for groups and decimals") << u"120,000,50"_s << -1.0;
        QTest::newRow("negative") << u"-5000"_s << -1.0;
        QTest::newRow("words") << u"cent mille"_s << -1.0;
        QTest::newRow("a currency after it") << u"120000 FCFA"_s << -1.0;
        QTest::newRow("empty") << QString() << -1.0;
    }
    void amounts()
    {
        QFETCH(QString, written);
        QFETCH(double, amount);
        QCOMPARE(quillora::finance::readWrittenAmount(written).value_or(-1.0), amount);
    }
};

QTEST_GUILESS_MAIN(TestWrittenValues)
#include "test_written_values.moc"

/*
 * Checks how results sheets turn values into text: ranks, marks, dates, percentages, two-language
 * names, the summary items and the test for a numeric column. The rows that depend on a language
 * name it by a short code, catalogue() turns that code into a set of texts, and the formatting
 * function is called with it. Expected texts are written out in full, including no-break spaces.
 * The tests share no state and need no application object, so they can run in any order.
 */
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/report_sections.h"
#include "l10n/catalogues.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::broadsheets;

namespace {

// A code other than "fr" or "bilingual" gives English, so a mistyped code in a row is tested as
// English. Callers dereference the returned pointer within one expression, which keeps the
// catalogue alive until the comparison is done.
std::shared_ptr<const l10n::AppLocalizations> catalogue(const QString& language)
{
    if (language == u"fr")
        return std::make_shared<l10n::AppLocalizationsFr>();
    if (language == u"bilingual")
        return std::make_shared<l10n::AppLocalizationsBilingual>();
    return std::make_shared<l10n::AppLocalizationsEn>();
}

} // namespace

class TestAcademiaFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ranks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("tie");
        QTest::addColumn<QString>("text");
        // 11, 12, 13, 111 and 112 take "th" although they end in 1, 2 or 3, while 21 and 101 take
        // "st". The last two digits therefore have to be looked at before the last one.
        const QList<std::pair<int, QString>> english {{1, u"1st"_s}, {2, u"2nd"_s}, {3, u"3rd"_s}, {4, u"4th"_s},
            {11, u"11th"_s}, {12, u"12th"_s}, {13, u"13th"_s}, {21, u"21st"_s}, {22, u"22nd"_s}, {23, u"23rd"_s},
            {101, u"101st"_s}, {111, u"111th"_s}, {112, u"112th"_s}};
        for (const auto& [rank, text] : english)
            QTest::addRow("en %d", rank) << u"en"_s << rank << false << text;
        QTest::newRow("fr 1") << u"fr"_s << 1 << false << u"1er"_s;
        QTest::newRow("fr 2") << u"fr"_s << 2 << false << u"2e"_s;
        QTest::newRow("fr 3") << u"fr"_s << 3 << false << u"3e"_s;
        // French gives "er" to the rank 1 alone. 21 ends in 1 and still takes "e", so the English
        // rule cannot be reused.
        QTest::newRow("fr 21") << u"fr"_s << 21 << false << u"21e"_s;
        QTest::newRow("en tie") << u"en"_s << 2 << true << u"2nd (tie)"_s;
        QTest::newRow("fr tie") << u"fr"_s << 1 << true << u"1er ex aequo"_s;
        QTest::newRow("bilingual") << u"bilingual"_s << 2 << false << u"2nd / 2e"_s;
        // The tie wording is applied to the finished bilingual rank once per language and the two
        // results are joined. "2nd / 2e" thus appears twice, first with "(tie)" and then with "ex
        // aequo".
        QTest::newRow("bilingual tie") << u"bilingual"_s << 2 << true << u"2nd / 2e (tie) / 2nd / 2e ex aequo"_s;
    }
    void ranks()
    {
        QFETCH(QString, language);
        QFETCH(int, rank);
        QFETCH(bool, tie);
        QFETCH(QString, text);
        QCOMPARE(acRank(*catalogue(language), rank, tie), text);
    }

    void figures()
    {
        // 14.25 is exact in binary, a true half, and must go up; rounding halves to even would
        // give 14.2.
        QCOMPARE(acNum(14.25), u"14.3"_s);
        // The double nearest to 9.95 lies slightly below it, so plain formatting to one decimal
        // would give 9.9. The expected 10.0 shows that the decimal value is what gets rounded.
        QCOMPARE(acNum(9.95), u"10.0"_s);
        QCOMPARE(acNum(std::nullopt), QString());
        QCOMPARE(acDate(QDate(2011, 3, 7)), u"07/03/2011"_s);
    }

    // Whole percentages, halves up; French sets "%" off its figure with a no-break space, the bilingual sheet
    // writes the English form.
    void percentages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("two of three") << u"en"_s << 2.0 / 3 << u"67%"_s;
        // 0.125 is exactly 12.5 percent, a half that rounding to even would turn into 12%.
        QTest::newRow("a half goes up") << u"en"_s << 0.125 << u"13%"_s;
        QTest::newRow("none") << u"en"_s << 0.0 << u"0%"_s;
        QTest::newRow("French") << u"fr"_s << 2.0 / 3 << u"67\u00a0%"_s;
        QTest::newRow("French, none") << u"fr"_s << 0.0 << u"0\u00a0%"_s;
        QTest::newRow("bilingual") << u"bilingual"_s << 2.0 / 3 << u"67%"_s;
    }
    void percentages()
    {
        QFETCH(QString, language);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(acPercent(*catalogue(language), fraction), text);
    }

    void localTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << u"en"_s << u"Good"_s << u"Bien"_s << u"Good"_s;
        QTest::newRow("fr") << u"fr"_s << u"Good"_s << u"Bien"_s << u"Bien"_s;
        // A text of spaces counts as missing, so the other language stands in for it. The fallback
        // works in both directions, as the next row shows.
        QTest::newRow("fr blank") << u"fr"_s << u"Good"_s << u"  "_s << u"Good"_s;
        QTest::newRow("en blank") << u"en"_s << QString() << u"Bien"_s << u"Bien"_s;
        QTest::newRow("both") << u"bilingual"_s << u"Good"_s << u"Bien"_s << u"Good / Bien"_s;
        // Equal texts are written once instead of being joined into "Excellent / Excellent".
        QTest::newRow("both equal") << u"bilingual"_s << u"Excellent"_s << u"Excellent"_s << u"Excellent"_s;
        QTest::newRow("both, one blank") << u"bilingual"_s << u"Good"_s << QString() << u"Good"_s;
    }
    void localTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        QFETCH(QString, text);
        QCOMPARE(acLocal(*catalogue(language), {en, fr}), text);
    }

    void summaryOfAnEmptySheet()
    {
        // Both arguments are temporaries that end with this statement, so the items must own their
        // texts.
        const auto items = acSummaryItems(Broadsheet(), *catalogue(u"en"_s));
        // A failed QCOMPARE leaves the test at once, so the loop below cannot index past the end
        // of a shorter list.
        QCOMPARE(items.size(), 6);
        const QStringList labels {
            u"Students"_s, u"With an average"_s, u"Average"_s, u"Pass rate"_s, u"Highest"_s, u"Lowest"_s};
        // With no pupils the counts are 0 and the pass rate is 0%, without a division by zero.
        // Average, highest and lowest have no value and stay empty.
        const QStringList values {u"0"_s, u"0"_s, QString(), u"0%"_s, QString(), QString()};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(items[i].first, labels[i]);
            QCOMPARE(items[i].second, values[i]);
        }
    }

    void numericColumns_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("ranks") << QStringList {u"1st"_s, u"2nd"_s} << false;
        QTest::newRow("averages with a blank") << QStringList {u"12.5"_s, QString(), u"9.0"_s} << true;
        // A percent sign is allowed directly after the figure, after a space and after the
        // no-break space that French uses.
        QTest::newRow("percentages") << QStringList {u"67%"_s, u"100 %"_s, u"50\u00a0%"_s} << true;
        QTest::newRow("names") << QStringList {u"Ada"_s} << false;
        // A range has digits on both sides of its dash but is no single number, so one such cell
        // makes the column text.
        QTest::newRow("bands") << QStringList {u"0-5"_s} << false;
    }
    void numericColumns()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, numeric);
        QList<QStringList> rows;
        // Column 0 holds a letter in each row, so a positive answer for column 1 proves that only
        // the requested column is judged.
        for (const QString& cell : cells)
            rows.append({u"x"_s, cell});
        QCOMPARE(acNumericColumn(rows, 1), numeric);
    }
};

QTEST_APPLESS_MAIN(TestAcademiaFormat)
#include "test_academia_format.moc"

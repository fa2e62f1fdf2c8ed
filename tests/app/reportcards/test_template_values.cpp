/*
 * Checks the text that report card values turn into: statistics, captions, marks, dates, initials,
 * two-language titles and averages per sequence. Each slot ending in _data fills a table that
 * QTest feeds, row by row, to the slot of the same name. The statistics rows start from the sample
 * card, overwrite its placement and compare the result with a literal string. The constant
 * catalogues at the top are shared by the tests and picked by name, so a row can switch language
 * without building anything.
 */
#include "features/reportcards/domain/template_values.h"
#include "l10n/catalogues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using domain::templates::LocalText;
using domain::templates::StatItem;

namespace {

const l10n::AppLocalizationsEn english;
const l10n::AppLocalizationsFr french;
const l10n::AppLocalizationsBilingual bilingual;

// A name other than "fr" or "both" falls back to English, so a misspelt catalogue in a row fails
// on its text, not here.
const l10n::AppLocalizations& catalogueNamed(const QString& name)
{
    // The casts turn the branches into references to the common base class, so the conditional has
    // one type and no catalogue is copied.
    return name == u"fr"  ? static_cast<const l10n::AppLocalizations&>(french)
        : name == u"both" ? static_cast<const l10n::AppLocalizations&>(bilingual)
                          : english;
}

} // namespace

class TestTemplateValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesOfTheSampleCard_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<StatItem>("item");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("tied");
        QTest::addColumn<int>("classSize");
        QTest::addColumn<QString>("expected");
        QTest::newRow("general average") << u"en"_s << StatItem::generalAverage << 7 << false << 42 << u"12.4 / 20"_s;
        // The same average on a scale of 100: 12.4 / 20 = 0.62, printed with one decimal even when
        // it is zero.
        QTest::newRow("percentage") << u"en"_s << StatItem::percentage << 7 << false << 42 << u"62.0%"_s;
        // French puts a no-break space before the percent sign; the bilingual row below keeps the
        // English form without it.
        QTest::newRow("percentage fr") << u"fr"_s << StatItem::percentage << 7 << false << 42 << u"62.0\u00a0%"_s;
        QTest::newRow("percentage both") << u"both"_s << StatItem::percentage << 7 << false << 42 << u"62.0%"_s;
        QTest::newRow("grade") << u"en"_s << StatItem::overallGrade << 7 << false << 42 << u"C"_s;
        QTest::newRow("descriptor en") << u"en"_s << StatItem::overallDescriptor << 7 << false << 42 << u"Good"_s;
        QTest::newRow("descriptor fr") << u"fr"_s << StatItem::overallDescriptor << 7 << false << 42 << u"Bien"_s;
        QTest::newRow("descriptor both") << u"both"_s << StatItem::overallDescriptor << 7 << false << 42 << u"Good"_s;
        QTest::newRow("position") << u"en"_s << StatItem::classPosition << 7 << false << 42 << u"7 / 42"_s;
        QTest::newRow("position tied") << u"en"_s << StatItem::classPosition << 7 << true << 42 << u"7= / 42"_s;
        // Rank 0 means unranked and prints nothing, not "0 / 42".
        QTest::newRow("unranked") << u"en"_s << StatItem::classPosition << 0 << false << 42 << QString();
        // With no pupils there is no rate to print, so the text is empty; the size of the same
        // empty class still prints as "0".
        QTest::newRow("empty class pass rate") << u"en"_s << StatItem::classPassRate << 0 << false << 0 << QString();
        QTest::newRow("class pass rate") << u"en"_s << StatItem::classPassRate << 7 << false << 42 << u"64.3%"_s;
        QTest::newRow("class pass rate fr")
            << u"fr"_s << StatItem::classPassRate << 7 << false << 42 << u"64.3\u00a0%"_s;
        QTest::newRow("empty class size") << u"en"_s << StatItem::classSize << 0 << false << 0 << u"0"_s;
        // The result joins both languages, while the descriptor under the same catalogue gives the
        // English word alone.
        QTest::newRow("result both") << u"both"_s << StatItem::result << 7 << false << 42 << u"PASS / ADMIS"_s;
        // Expects the English words although the catalogue is French.
        QTest::newRow("honour roll") << u"fr"_s << StatItem::honourRoll << 7 << false << 42 << u"Honour roll"_s;
        QTest::newRow("next term") << u"en"_s << StatItem::nextTermBegins << 7 << false << 42 << u"20/04/2026"_s;
    }
    void valuesOfTheSampleCard()
    {
        QFETCH(QString, catalogue);
        QFETCH(StatItem, item);
        QFETCH(int, rank);
        QFETCH(bool, tied);
        QFETCH(int, classSize);
        QFETCH(QString, expected);
        ReportCardDocument card = ReportCardDocument::sample(10);
        // The average and percentage rows rest on 12.4, so a changed sample stops here with a
        // plain reason before the row's own comparison.
        QCOMPARE(card.generalAverage, 12.4);
        // The card is local to this run, so one row's placement can't leak into the next.
        card.placement.rank = rank;
        card.placement.tied = tied;
        card.placement.classSize = classSize;
        QCOMPARE(TemplateValues::value(catalogueNamed(catalogue), card, item, domain::templates::defaultGradeBands()),
            expected);
    }

    void captionsJoinBothLanguages()
    {
        QCOMPARE(TemplateValues::caption(bilingual, StatItem::classSize), u"Class size / Effectif"_s);
        // Under the bilingual catalogue this caption comes out once, with no slash, unlike the
        // class size above.
        QCOMPARE(TemplateValues::caption(bilingual, StatItem::totalCoefficient), u"Total coefficients"_s);
        QCOMPARE(TemplateValues::caption(french, StatItem::daysAbsent), u"Jours d'absence"_s);
    }

    // One table serves three formatters: "kind" picks the function, QVariant lets the input be a
    // number, a date or a string, and an invalid QVariant stands for a missing value.
    void marksDatesAndInitials_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected");
        // 7.125 is exact in binary, so this is a true tie: it must go up to 7.13, where rounding
        // half to even would give 7.12.
        QTest::newRow("7.125") << u"mark"_s << QVariant(7.125) << u"7.13"_s;
        // Rounds to 10.00 first and then loses its zeros, so the trimming has to come after the
        // rounding.
        QTest::newRow("9.999") << u"mark"_s << QVariant(9.999) << u"10"_s;
        QTest::newRow("12.5") << u"mark"_s << QVariant(12.5) << u"12.5"_s;
        QTest::newRow("10.25") << u"mark"_s << QVariant(10.25) << u"10.25"_s;
        QTest::newRow("20") << u"mark"_s << QVariant(20.0) << u"20"_s;
        QTest::newRow("no mark") << u"mark"_s << QVariant() << QString();
        QTest::newRow("date") << u"date"_s << QVariant(QDate(2026, 1, 5)) << u"05/01/2026"_s;
        QTest::newRow("no date") << u"date"_s << QVariant() << QString();
        QTest::newRow("two words") << u"initials"_s << QVariant(u"Jean Dupont"_s) << u"J.D."_s;
        QTest::newRow("blanks") << u"initials"_s << QVariant(u"  \t "_s) << QString();
        // Leading and repeated blanks produce no empty initials, and letters are raised to upper
        // case.
        QTest::newRow("lower case") << u"initials"_s << QVariant(u"  marie   claire ngo"_s) << u"M.C.N."_s;
    }
    void marksDatesAndInitials()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        QString actual;
        // Kinds other than "mark" and "date" go to the initials branch.
        if (kind == u"mark")
            actual = TemplateValues::mark(input.isValid() ? std::optional<double>(input.toDouble()) : std::nullopt);
        else if (kind == u"date")
            actual = TemplateValues::date(input.isValid() ? std::optional<QDate>(input.toDate()) : std::nullopt);
        else
            actual = TemplateValues::initials(input.toString());
        QCOMPARE(actual, expected);
    }

    void localTakesTheOtherSideWhenBlank()
    {
        // The French side holds only spaces, which counts as blank, so the English side is used.
        QCOMPARE(TemplateValues::local(french, LocalText {u"Summary"_s, u"  "_s}), u"Summary"_s);
        QCOMPARE(TemplateValues::local(french, LocalText {u"Summary"_s, u"Bilan"_s}), u"Bilan"_s);
        QCOMPARE(TemplateValues::local(bilingual, LocalText {u"Summary"_s, u"Bilan"_s}), u"Summary"_s);
    }

    // For q1 the weighted mean is (10 × 2 + 16 × 1) / 3 = 12, where a plain mean would give 13.
    // For q2 only a has a mark, so 12 × 2 / 2 = 12; counting b as zero would give 8. For q3 there
    // is no mark at all, so there is no average.
    void sequenceAveragesSkipLinesWithoutAMark()
    {
        ReportCardDocument card;
        card.sequences = {{u"q1"_s, u"Sequence 1"_s}, {u"q2"_s, u"Sequence 2"_s}, {u"q3"_s, u"Sequence 3"_s}};
        ReportSubjectLine a;
        a.coefficient = 2;
        a.marks = {{false, 10.0}, {false, 12.0}, {}};
        ReportSubjectLine b;
        b.coefficient = 1;
        // Only two marks for three sequences: a line's list may be shorter than the card's, and
        // the missing end counts as no mark.
        b.marks = {{false, 16.0}, {true, std::nullopt}};
        card.lines = {a, b};
        const QList<std::optional<double>> averages = TemplateValues::sequenceAverages(card);
        QCOMPARE(averages.size(), 3);
        QCOMPARE(*averages[0], 12.0);
        QCOMPARE(*averages[1], 12.0);
        QVERIFY(!averages[2]);
    }
};

QTEST_GUILESS_MAIN(TestTemplateValues)
#include "test_template_values.moc"

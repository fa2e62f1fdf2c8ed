// The names of the template vocabulary in English, French and both languages joined.
#include "features/template_design/domain/template_labels.h"
#include "l10n/catalogues.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::domain::templates;
using quillora::template_design::TemplateLabels;

// QTest keeps the values of a data column as meta types, so BlockPtr is declared as one. The macro
// specialises a Qt template, hence its place at global scope with the full type name.
Q_DECLARE_METATYPE(quillora::domain::templates::BlockPtr)

namespace {

// The catalogues live at file scope because catalogue() hands out references to them, which have
// to outlast each data row.
const l10n::AppLocalizationsEn english;
const l10n::AppLocalizationsFr french;
const l10n::AppLocalizationsBilingual bilingual;

// A language other than "fr" or "both" falls through to English, so a mistyped language in a row
// shows up as an English name in the comparison.
const l10n::AppLocalizations& catalogue(const QString& language)
{
    if (language == u"fr")
        return french;
    if (language == u"both")
        return bilingual;
    return english;
}

// The round brackets pick the vector's size constructor: rowOf(3) holds three null BlockPtrs. That
// is enough for label checks that depend on the number of cells, but the cells themselves must not
// be dereferenced.
BlockPtr rowOf(int cells)
{
    return std::make_shared<const RowBlock>(RowSettings {std::vector<BlockPtr>(std::size_t(cells))});
}

} // namespace

class TestTemplateLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blocks_data()
    {
        QTest::addColumn<BlockPtr>("block");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        const BlockPtr passRate = std::make_shared<const StatBlock>(StatSettings {StatItem::classPassRate, {}});
        QTest::newRow("stat en") << passRate << u"en"_s << u"Class pass rate"_s << u"calculate"_s;
        QTest::newRow("stat fr") << passRate << u"fr"_s << u"Taux de réussite de la classe"_s << u"calculate"_s;
        // The number of cells changes the icon as well as the name: two cells give view_column,
        // while the rows of three and four expect view_week.
        QTest::newRow("row of 2") << rowOf(2) << u"en"_s << u"Grid row (2)"_s << u"view_column"_s;
        QTest::newRow("row of 3") << rowOf(3) << u"en"_s << u"Grid row (3)"_s << u"view_week"_s;
        QTest::newRow("row of 3 fr") << rowOf(3) << u"fr"_s << u"Ligne en grille (3)"_s << u"view_week"_s;
        // The two names are joined first and the count follows once at the end, not once per
        // language.
        QTest::newRow("row both") << rowOf(4) << u"both"_s << u"Grid row / Ligne en grille (4)"_s << u"view_week"_s;
        QTest::newRow("signatures both") << newBlock(BlockKind::signatures) << u"both"_s << u"Signatures"_s
                                         << u"draw"_s;
        QTest::newRow("letterhead both") << newBlock(BlockKind::letterhead) << u"both"_s << u"Letterhead / En-tête"_s
                                         << u"account_balance"_s;
    }
    void blocks()
    {
        QFETCH(BlockPtr, block);
        QFETCH(QString, language);
        // QTEST compares with the named column of the current row. The language goes to the name
        // alone, so rows that differ only in language expect the same icon.
        QTEST(TemplateLabels::block(catalogue(language), *block), "name");
        QTEST(TemplateLabels::icon(*block), "icon");
    }

    void equalTextsStaySingle()
    {
        // Where English and French agree, the joined catalogue gives the word once. The last check
        // is the contrast: the two period names differ, so both appear around a slash.
        QCOMPARE(TemplateLabels::conduct(bilingual, ConductItem::incidents), u"Incidents"_s);
        QCOMPARE(TemplateLabels::conduct(bilingual, ConductItem::sanctions), u"Sanctions"_s);
        QCOMPARE(TemplateLabels::column(bilingual, ResultColumn::grade), u"Grade"_s);
        QCOMPARE(TemplateLabels::strip(bilingual, StripItem::totalCoefficient), u"Total coefficients"_s);
        QCOMPARE(TemplateLabels::groups().front().title(bilingual), u"Sections"_s);
        QCOMPARE(TemplateLabels::period(bilingual, ReportPeriod::term), u"Term cards / Bulletins trimestriels"_s);
    }

    void averageColumnIsTheFirstWord()
    {
        // This column is an exception to the joining: the languages differ, "Average" and
        // "Moyenne", yet the bilingual catalogue answers with the English word alone.
        QCOMPARE(TemplateLabels::column(english, ResultColumn::average), u"Average"_s);
        QCOMPARE(TemplateLabels::column(french, ResultColumn::average), u"Moyenne"_s);
        QCOMPARE(TemplateLabels::column(bilingual, ResultColumn::average), u"Average"_s);
    }

    void palette()
    {
        // The groups are checked by position, so reordering the palette or adding a block to it
        // means changing the indexes and sizes here.
        const auto& groups = TemplateLabels::groups();
        QCOMPARE(groups.size(), std::size_t(4));
        QCOMPARE(groups[0].blocks.size(), std::size_t(9));
        QCOMPARE(groups[1].blocks.size(), std::size_t(5));
        QCOMPARE(TemplateLabels::block(english, *groups[1].blocks[2]), u"Grid row (4)"_s);
        QCOMPARE(groups[2].blocks.size(), std::size_t(3));
        const auto* table = groups[2].blocks[0]->as<StatTableBlock>();
        // Stops the test if the first block is of another kind, before its settings are read
        // through the pointer.
        QVERIFY(table);
        QCOMPARE(table->settings().items,
            (std::vector<StatItem> {StatItem::generalAverage, StatItem::classPosition, StatItem::classAverage}));
        QCOMPARE(groups[3].blocks.size(), std::size_t(22));
        QCOMPARE(groups[3].blocks.front()->as<StatBlock>()->settings().item, StatItem::generalAverage);
        QCOMPARE(groups[3].blocks.back()->as<StatBlock>()->settings().item, StatItem::honourRoll);
        // The same prototypes on every call.
        QCOMPARE(TemplateLabels::groups()[0].blocks[0], groups[0].blocks[0]);
    }
};

QTEST_GUILESS_MAIN(TestTemplateLabels)
#include "test_template_labels.moc"

/*
 * Decodes report templates from small JSON texts and checks what comes out: missing or wrongly
 * typed values fall back to defaults, numbers are brought into range, and unknown blocks are
 * dropped. The text goes through `parse` and `decode` to a `ReportTemplate`, and `onlyBlock` wraps
 * one block in a body to look at it alone. The later tests go the other way, from template or
 * block to ordered JSON, checking key order, which defaults are left out, and that writing and
 * reading again changes nothing. The tests share no state, so each can run alone and in any order.
 */
#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::templates;

// Data tables keep their cells as QVariant, so an enumeration used as a column needs a meta-type.
// The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ReportPeriod)
Q_DECLARE_METATYPE(PageBorder)

namespace {

// A text that does not parse gives a null document, whose `object()` is empty. A typing mistake in
// a test's JSON therefore shows up as a template full of defaults and not as a parse error.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

ReportTemplate decode(const char* text)
{
    return ReportTemplate::fromJson(parse(text));
}

// The template of a body whose only block is `block`.
BlockPtr onlyBlock(const char* block)
{
    // The joined bytes are a temporary that lives until the end of this statement, so the pointer
    // stays valid while `decode` reads it.
    const ReportTemplate t = decode((R"({"blocks":[)" + QByteArray(block) + "]}").constData());
    // Null means the block was dropped by the reader or that the text held more than one. Tests
    // that dereference the result directly rely on their block type being recognised.
    return t.blocks.size() == 1 ? t.blocks.front() : nullptr;
}

// Goes from template to text to template to text. Comparing the result with the first text covers
// values and key order together, because the reader's QJsonObject does not keep the order of the
// keys.
QByteArray roundTrip(const ReportTemplate& t)
{
    return ReportTemplate::fromJson(QJsonDocument::fromJson(t.toJsonText()).object()).toJsonText();
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot named like another with `_data`
// added fills the rows for it. A failed check returns from the current function, so the checks
// after it in that row are not reached.
class TestReportTemplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the defaults that other tests lean on when a value is refused, such as
    // `ReportPeriod::term` and a margin of 28. Changing a default means changing those rows too.
    void emptyObjectGivesEveryDefault()
    {
        const ReportTemplate t = decode("{}");
        QCOMPARE(t.id, QString());
        QVERIFY(t.name.isEmpty());
        QCOMPARE(t.period, ReportPeriod::term);
        QVERIFY(t.style == TemplateStyle());
        QCOMPARE(t.margin, 28.0);
        QVERIFY(t.blocks.empty());
        QVERIFY(t.footer.isEmpty());
        QVERIFY(t.footerPageNumber);
        QVERIFY(!t.footerDate);
        QCOMPARE(t.grades.size(), std::size_t(6));
        QCOMPARE(t.grades.front().grade, u"A"_s);
        QCOMPARE(t.grades.back().descriptor.fr, u"Insuffisant"_s);
    }

    // The margin is held between 14 and 56: 5 is raised to 14 and 80 is lowered to 56, while 30.5
    // lies inside and keeps its fraction.
    void numbersAreClampedOrDefaulted_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("margin");
        QTest::newRow("margin 5") << QByteArray(R"({"margin":5})") << 14.0;
        QTest::newRow("margin 80") << QByteArray(R"({"margin":80})") << 56.0;
        QTest::newRow("margin as text") << QByteArray(R"({"margin":"28"})") << 28.0;
        QTest::newRow("margin 30.5") << QByteArray(R"({"margin":30.5})") << 30.5;
    }
    void numbersAreClampedOrDefaulted()
    {
        QFETCH(QByteArray, body);
        QFETCH(double, margin);
        QCOMPARE(decode(body.constData()).margin, margin);
    }

    // Names are matched with their case, so "Annual" is as unknown as "year" and both give `term`.
    // The number 2 is not taken as a position in the enumeration either.
    void periodNamesAreExact_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ReportPeriod>("period");
        QTest::newRow("annual") << QByteArray(R"({"period":"annual"})") << ReportPeriod::annual;
        QTest::newRow("capital") << QByteArray(R"({"period":"Annual"})") << ReportPeriod::term;
        QTest::newRow("unknown") << QByteArray(R"({"period":"year"})") << ReportPeriod::term;
        QTest::newRow("number") << QByteArray(R"({"period":2})") << ReportPeriod::term;
    }
    void periodNamesAreExact()
    {
        QFETCH(QByteArray, body);
        QFETCH(ReportPeriod, period);
        QCOMPARE(decode(body.constData()).period, period);
    }

    // Two keys can set the page border. The boolean `border` maps to single or none, and a
    // recognised `pageBorder` overrides it.
    void legacyBorderAndPageBorder_data()
    {
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<PageBorder>("border");
        QTest::newRow("legacy true") << QByteArray(R"({"border":true})") << PageBorder::single;
        QTest::newRow("legacy false") << QByteArray(R"({"border":false})") << PageBorder::none;
        QTest::newRow("legacy as text") << QByteArray(R"({"border":"true"})") << PageBorder::none;
        QTest::newRow("pageBorder wins") << QByteArray(R"({"border":true,"pageBorder":"double"})")
                                         << PageBorder::double_;
        // An unknown `pageBorder` counts as not given, so the result comes from `border` (here
        // single) and not straight from the default.
        QTest::newRow("unknown pageBorder")
            << QByteArray(R"({"border":true,"pageBorder":"wavy"})") << PageBorder::single;
        QTest::newRow("ornate") << QByteArray(R"({"pageBorder":"ornate"})") << PageBorder::ornate;
    }
    void legacyBorderAndPageBorder()
    {
        QFETCH(QByteArray, style);
        QFETCH(PageBorder, border);
        QCOMPARE(TemplateStyle::fromJson(QJsonDocument::fromJson(style).object()).pageBorder, border);
    }

    // The default bands stand in whenever no usable band is left: for an empty list, for a list
    // whose only band has no minimum, and for a value that is not a list.
    void gradeBandsDecode()
    {
        QCOMPARE(decode(R"({"grades":[]})").grades, defaultGradeBands());
        QCOMPARE(decode(R"({"grades":[{"grade":"A"}]})").grades, defaultGradeBands());
        QCOMPARE(decode(R"({"grades":"A"})").grades, defaultGradeBands());
        // One good band is enough to keep the defaults out. The minimum 150 is lowered to 100, and
        // the second entry, with its minimum as text and no grade, is dropped.
        const ReportTemplate high = decode(R"({"grades":[{"min":150,"grade":"S"},{"min":"10"}]})");
        QCOMPARE(high.grades.size(), std::size_t(1));
        QCOMPARE(high.grades.front().min, 100.0);
        QCOMPARE(high.grades.front().grade, u"S"_s);
    }

    // A band is reached at its minimum exactly, so 80 gives A. 75 misses 80 but reaches 70 and
    // gives B, and 65 reaches neither, which the row writes as an empty grade.
    void gradeBandOf_data()
    {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("grade");
        QTest::newRow("75 between") << 75.0 << u"B"_s;
        QTest::newRow("80 exactly") << 80.0 << u"A"_s;
        QTest::newRow("65 below all") << 65.0 << QString();
        QTest::newRow("100") << 100.0 << u"A"_s;
    }
    void gradeBandOf()
    {
        QFETCH(double, percentage);
        QFETCH(QString, grade);
        const std::vector<GradeBand> bands = {{80, u"A"_s, {}}, {70, u"B"_s, {}}};
        const auto band = GradeBand::of(bands, percentage);
        // No band and an empty grade look the same here, so one text column can hold both kinds of
        // expected result.
        QCOMPARE(band ? band->grade : QString(), grade);
    }

    void gradeBandOfEdges()
    {
        const std::vector<GradeBand> equal = {{70, u"first"_s, {}}, {70, u"second"_s, {}}, {10, u"low"_s, {}}};
        // 75 reaches all three bands. The two that start at 70 are equally high, and the one
        // listed first wins.
        QCOMPARE(GradeBand::of(equal, 75)->grade, u"first"_s);
        QVERIFY(!GradeBand::of(equal, std::nullopt));
        QVERIFY(!GradeBand::of({}, 50));
        // Bands are not sorted: the highest minimum reached wins wherever it stands.
        const std::vector<GradeBand> unsorted = {{0, u"F"_s, {}}, {50, u"D"_s, {}}, {40, u"E"_s, {}}};
        // 45 reaches 0 and 40 but not 50, so E wins although F comes first in the list.
        QCOMPARE(GradeBand::of(unsorted, 45)->grade, u"E"_s);
    }

    // Each style number has its own range: a width of 10 becomes 30, a text scale of 3 becomes 1.6
    // and an offset of -900 becomes -200.
    void blockStyleClamps()
    {
        const BlockPtr block = onlyBlock(R"({"type":"title","style":{"width":10,"textScale":3,"offsetX":-900}})");
        QVERIFY(block);
        QCOMPARE(block->style().width, 30.0);
        QCOMPARE(block->style().textScale, 1.6);
        QCOMPARE(block->style().offsetX, -200.0);
        // A style that is not a JSON object gives the default style as a whole.
        QVERIFY(BlockStyle::fromJson(QJsonValue(u"bold"_s)) == BlockStyle());
        QVERIFY(BlockStyle::fromJson(QJsonValue(3)) == BlockStyle());
        // The range also holds for styles built in code: `withStyle` raises the width 10 to 30
        // just as the reader does.
        BlockStyle narrow;
        narrow.width = 10;
        QCOMPARE(block->withStyle(narrow)->style().width, 30.0);
    }

    // Four entries go in and one block comes out. The entry without a type, the one with a capital
    // letter and the bare 7 are left out, with no empty place kept for them.
    void blockTypesAreExact()
    {
        const ReportTemplate t = decode(R"({"blocks":[{"text":{"en":"x"}},{"type":"Title"},{"type":"decision"},7]})");
        QCOMPARE(t.blocks.size(), std::size_t(1));
        QCOMPARE(t.blocks.front()->kind(), BlockKind::decision);
        QCOMPARE(t.blocks.front()->toJson().toJsonText(), QByteArray(R"({"type":"decision"})"));
    }

    // A row has two to four cells. One cell is filled up with an empty one, six are cut to the
    // first four, and a value that is not an array gives two empty cells.
    void rowCells_data()
    {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QStringList>("kinds"); // "" for an empty cell
        QTest::newRow("one cell") << QByteArray(R"([{"type":"freeText"}])") << QStringList {u"freeText"_s, {}};
        QTest::newRow("six cells") << QByteArray(R"([{"type":"stat"},{"type":"stat"},{"type":"title"},
            {"type":"decision"},{"type":"stat"},{"type":"stat"}])")
                                   << QStringList {u"stat"_s, u"stat"_s, u"title"_s, u"decision"_s};
        // A row inside a row is refused, but its place stays as an empty cell, so the `stat` after
        // it remains second. Unknown types and null hold their places in the same way.
        QTest::newRow("nested row") << QByteArray(R"([{"type":"row","cells":[{"type":"stat"}]},{"type":"stat"}])")
                                    << QStringList {{}, u"stat"_s};
        QTest::newRow("unknown and null")
            << QByteArray(R"([{"type":"chart"},null,{"type":"stat"}])") << QStringList {{}, {}, u"stat"_s};
        QTest::newRow("not an array") << QByteArray(R"("cells")") << QStringList {{}, {}};
    }
    void rowCells()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QStringList, kinds);
        const BlockPtr block = onlyBlock(("{\"type\":\"row\",\"cells\":" + cells + "}").constData());
        QVERIFY(block && block->as<RowBlock>());
        QStringList found;
        // An empty cell is a null pointer and has to be tested before `type()` is called. It is
        // recorded as an empty string to match the expected list.
        for (const BlockPtr& cell : block->as<RowBlock>()->settings().cells)
            found.append(cell ? cell->type() : QString());
        QCOMPARE(found, kinds);
    }

    // The count is 2 or 3. The fraction is cut off and not rounded, so 2.9 gives 2; 1 is raised to
    // 2 and 7 lowered to 3. The text "3" is not read as a number and gives 2.
    void studentDetailsColumns_data()
    {
        QTest::addColumn<QByteArray>("columns");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.9") << QByteArray("2.9") << 2;
        QTest::newRow("1") << QByteArray("1") << 2;
        QTest::newRow("7") << QByteArray("7") << 3;
        QTest::newRow("3") << QByteArray("3") << 3;
        QTest::newRow("text") << QByteArray(R"("3")") << 2;
    }
    void studentDetailsColumns()
    {
        QFETCH(QByteArray, columns);
        QFETCH(int, expected);
        // The row's bytes go into the JSON as they are, which is why the text case carries its own
        // quotes.
        const BlockPtr block = onlyBlock(("{\"type\":\"studentDetails\",\"columns\":" + columns + "}").constData());
        QCOMPARE(block->as<StudentDetailsBlock>()->settings().columns, expected);
    }

    void sizesAndLengthsAreBounded()
    {
        // The divider's space runs from 0 to 24, and the default of 6 applies only when the key is
        // missing.
        QCOMPARE(onlyBlock(R"({"type":"divider","space":100000})")->as<DividerBlock>()->settings().space, 24.0);
        QCOMPARE(onlyBlock(R"({"type":"divider","space":-3})")->as<DividerBlock>()->settings().space, 0.0);
        QCOMPARE(onlyBlock(R"({"type":"divider"})")->as<DividerBlock>()->settings().space, 6.0);

        const QString longText(100000, u'x');
        QJsonObject freeText {{u"type"_s, u"freeText"_s}, {u"text"_s, QJsonObject {{u"en"_s, longText}}}};
        QJsonArray manyColumns;
        QJsonArray manyLines;
        QJsonArray manyBlocks;
        for (int i = 0; i < 10000; ++i) {
            manyColumns.append(u"subject"_s);
            manyLines.append(u"line"_s);
            manyBlocks.append(QJsonObject {{u"type"_s, u"decision"_s}});
        }
        // Each `prepend` pushes the earlier ones back, so the order ends as letterhead, results
        // table, free text and then 10000 decisions. The three must lead, because the reader keeps
        // at most 200 blocks and the checks below find them at 0, 1 and 2.
        manyBlocks.prepend(freeText);
        manyBlocks.prepend(QJsonObject {{u"type"_s, u"resultsTable"_s}, {u"columns"_s, manyColumns}});
        manyBlocks.prepend(QJsonObject {{u"type"_s, u"letterhead"_s}, {u"stateLinesEn"_s, manyLines}});
        QJsonArray manyBands;
        for (int i = 0; i < 1000; ++i)
            manyBands.append(QJsonObject {{u"min"_s, i % 100}, {u"grade"_s, u"G"_s}});
        const ReportTemplate t
            = ReportTemplate::fromJson(QJsonObject {{u"blocks"_s, manyBlocks}, {u"grades"_s, manyBands}});
        QVERIFY(t.blocks.size() <= 200);
        QVERIFY(t.grades.size() <= 20);
        QVERIFY(t.blocks[0]->as<LetterheadBlock>()->settings().stateLinesEn.size() <= 12);
        // The column list is cut to as many entries as `ResultColumn` has values, though all of
        // them are the same name. The limit is on length and does not remove duplicates.
        QCOMPARE(t.blocks[1]->as<ResultsTableBlock>()->settings().columns.size(), enumCount<ResultColumn>());
        QVERIFY(t.blocks[2]->as<FreeTextBlock>()->settings().text.en.size() <= 2000);
    }

    void enumerationLists()
    {
        using Columns = std::vector<ResultColumn>;
        // The lambda returns the list by value. The block that owns it is held only by a
        // temporary, so a reference would dangle after the return.
        const auto columns = [](const char* value) {
            return onlyBlock(("{\"type\":\"resultsTable\",\"columns\":" + QByteArray(value) + "}").constData())
                ->as<ResultsTableBlock>()
                ->settings()
                .columns;
        };
        // A list that is given but holds nothing usable stays empty, unlike the grade bands, which
        // go back to their defaults. Only a value that is not a list, such as null below, brings
        // the default columns.
        QCOMPARE(columns("[]"), Columns {});
        QCOMPARE(columns(R"(["Subject","colour"])"), Columns {});
        // The 3 is dropped, while the repeated `rank` and the given order are kept.
        QCOMPARE(columns(R"(["rank",3,"rank","grade"])"),
            (Columns {ResultColumn::rank, ResultColumn::rank, ResultColumn::grade}));
        QCOMPARE(columns("null"), ResultsTableSettings().columns);
        // Each language is decided alone: the English lines were given as empty and stay so, and
        // the missing French ones take their two default lines.
        const BlockPtr letterhead = onlyBlock(R"({"type":"letterhead","stateLinesEn":[]})");
        QVERIFY(letterhead->as<LetterheadBlock>()->settings().stateLinesEn.isEmpty());
        QCOMPARE(letterhead->as<LetterheadBlock>()->settings().stateLinesFr.size(), 2);
    }

    void captionsKeepOnlyWhatIsSaid()
    {
        // Of three captions only `average` is kept. The one for `rank` is blank in both languages,
        // and "colour" names no column.
        const BlockPtr block = onlyBlock(R"({"type":"resultsTable","captions":{
            "average":{"en":"Annual","fr":"Annuel"},"rank":{"en":"  ","fr":""},"colour":{"en":"x","fr":"y"}}})");
        const auto& captions = block->as<ResultsTableBlock>()->settings().captions;
        QCOMPARE(captions.size(), std::size_t(1));
        QCOMPARE(captions.at(ResultColumn::average).fr, u"Annuel"_s);
        ResultsTableSettings blank;
        blank.captions[ResultColumn::rank] = {u" "_s, {}};
        // The writer leaves out blank captions as well. The search includes the colon and brace
        // because the word "rank" may also stand in the list of columns, where no object follows
        // it.
        QVERIFY(!ResultsTableBlock(blank).toJson().toJsonText().contains("rank\":{"));
    }

    void writerKeepsKeyOrder()
    {
        ReportTemplate t;
        t.id = u"t1"_s;
        t.blocks = {std::make_shared<const DecisionBlock>()};
        const QByteArray text = t.toJsonText();
        // The text is compared from its first character, so adding a key or moving one near the
        // front fails here. Doing so changes the saved form of every template.
        QVERIFY(text.startsWith(R"({"schema":1,"id":"t1","name":{"en":"","fr":""},"period":"term","style":{"accent")"));
        QVERIFY2(text.contains(R"("margin":28.0,"blocks":[{"type":"decision"}],"footer":{"en":"","fr":""},)"
                               R"("footerPageNumber":true,"footerDate":false,"grades":[{"min":80.0,"grade":"A",)"
                               R"("descriptor":{"en":"Excellent","fr":"Excellent"}})"),
            text.constData());
        // The closing brace belongs to the check: it makes `watermark` the last key of its object.
        QVERIFY(text.contains(R"("font":"sans","headerFill":"tint","watermark":false})"));
        QCOMPARE(roundTrip(t), text);
    }

    // `withStyle` returns a new block and leaves `plain` as it was. A default style is not written
    // at all, but once one value differs all 15 are written, even those still at their default
    // such as `textAlign`.
    void blockStyleIsWrittenOnlyWhenChanged()
    {
        BlockStyle bold;
        bold.bold = true;
        const BlockPtr plain = std::make_shared<const TitleBlock>();
        const BlockPtr styled = plain->withStyle(bold);
        QVERIFY(!plain->toJson().find(u"style"_s));
        // `find` returns a pointer into the JSON value, so the value is kept in a variable for as
        // long as `style` is used.
        const OrderedJson json = styled->toJson();
        const OrderedJson* style = json.find(u"style"_s);
        QVERIFY(style);
        QCOMPARE(style->members().size(), std::size_t(15));
        QCOMPARE(style->members().front().first, u"align"_s);
        QCOMPARE(style->members().back().first, u"textAlign"_s);
        QVERIFY(styled->toJson().toJsonText().contains(R"("textAlign":"auto")"));
    }

    void photoSizeIsWrittenOnlyWhenChanged()
    {
        StudentDetailsSettings settings;
        QVERIFY(!StudentDetailsBlock(settings).toJson().find(u"photoSize"_s));
        settings.photoSize = 1.2;
        const OrderedJson json = StudentDetailsBlock(settings).toJson();
        QCOMPARE(json.find(u"photoSize"_s)->toQJson().toDouble(), 1.2);
        // Settings made in code can hold a count out of range. The block that `withStyle` returns
        // has it brought back, from 5 to 3.
        settings.columns = 5;
        const BlockPtr normalised = StudentDetailsBlock(settings).withStyle(BlockStyle());
        QCOMPARE(normalised->as<StudentDetailsBlock>()->settings().columns, 3);
    }

    void everyKindRoundTrips()
    {
        ReportTemplate t;
        // The blocks are added in the order of `allValues`, and the code below uses a kind's
        // numeric value as its index. That works only while the two orders agree and start at 0.
        for (const BlockKind kind : allValues<BlockKind>()) {
            BlockPtr block = newBlock(kind);
            QVERIFY(block);
            QCOMPARE(block->kind(), kind);
            t.blocks.push_back(block);
        }
        // This copy of the pointer keeps the first row alive. Its place in `t.blocks` is
        // overwritten below while `row` still refers to it.
        const BlockPtr emptyRow = t.blocks[std::size_t(BlockKind::row)];
        const RowBlock& row = *emptyRow->as<RowBlock>();
        t.blocks[std::size_t(BlockKind::row)] = withCell(row, 1, newBlock(BlockKind::stat));
        // Putting a row into a row leaves the cell empty, as in the reader. The next check shows
        // that `withCell` works on a copy and does not touch the row it was given.
        QVERIFY(!withCell(row, 0, newBlock(BlockKind::row))->settings().cells[0]);
        QVERIFY(!row.settings().cells[1]);
        const QByteArray text = t.toJsonText();
        const ReportTemplate back = ReportTemplate::fromJson(QJsonDocument::fromJson(text).object());
        QVERIFY(back == t);
        QCOMPARE(back.toJsonText(), text);
    }
};

// Runs on a QCoreApplication, so no display is needed. The `.moc` include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_report_template.moc"

/*
 * Checks the report templates that are built into the program, as two lists and through lookup by
 * id. One group of tests walks both lists and holds every template to shared rules: a fixed order,
 * an unchanged round trip through JSON, and common margin and footer settings. The others fetch
 * single templates by id and check their grade bands and the blocks of their design. Since an
 * unknown id yields the standard template, a misspelt id in a test shows up as wrong contents and
 * not as a missing template.
 */
#include "quillora_domain/report_template/builtin_templates.h"
#include "quillora_domain/report_template/report_block.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::templates;

class TestBuiltinTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsHoldTheTenInOrder()
    {
        QStringList ids;
        // Pointers are used because a braced list cannot hold references and would otherwise copy
        // both lists. The gallery comes first, and the expected ids rely on that.
        for (const auto* list : {&BuiltinTemplates::gallery(), &BuiltinTemplates::further()}) {
            for (const ReportTemplate& t : *list)
                ids.append(t.id);
        }
        // The extra brackets keep the commas inside the braces from being taken as separate macro
        // arguments.
        QCOMPARE(ids,
            (QStringList {u"builtin:standard"_s, u"builtin:classic-annual"_s, u"builtin:technical-college"_s,
                u"builtin:primary-panels"_s, u"builtin:bordered-grades"_s, u"builtin:competency-grades"_s,
                u"builtin:cm-secondary-term"_s, u"builtin:cm-secondary-annual"_s, u"builtin:cm-primary"_s,
                u"builtin:competency"_s}));
    }

    void everyBuiltinRoundTripsWithoutBlockStyles()
    {
        for (const auto* list : {&BuiltinTemplates::gallery(), &BuiltinTemplates::further()}) {
            for (const ReportTemplate& t : *list) {
                const QByteArray text = t.toJsonText();
                const QJsonObject body = QJsonDocument::fromJson(text).object();
                // The template is written to text, parsed and rebuilt, and must equal the
                // original, so a field lost on either way fails as long as the comparison covers
                // it. The id is the message, because a loop has no row names.
                QVERIFY2(ReportTemplate::fromJson(body) == t, qPrintable(t.id));
                // Searches the written text itself, so a style object that begins with align is
                // found at any depth. The match depends on JSON written without blanks.
                QVERIFY2(!text.contains("\"style\":{\"align\""), qPrintable(t.id));
                QCOMPARE(t.margin, 28.0);
                QVERIFY(t.footer.isEmpty() && t.footerPageNumber && !t.footerDate);
                for (const QJsonValue& block : body.value(u"blocks").toArray()) {
                    QVERIFY2(!block.toObject().contains(u"style"), qPrintable(t.id));
                    // A block without cells gives an empty array here, so the inner loop is simply
                    // skipped.
                    for (const QJsonValue& cell : block.toObject().value(u"cells").toArray())
                        QVERIFY2(cell.isObject() && !cell.toObject().contains(u"style"), qPrintable(t.id));
                }
            }
        }
    }

    // Both lists are searched, and the id must match exactly, case included. Anything else, an
    // empty or null id as well, falls back to the standard template, so a caller always gets one
    // it can use.
    void byId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("further list") << u"builtin:competency"_s << u"builtin:competency"_s;
        QTest::newRow("gallery") << u"builtin:bordered-grades"_s << u"builtin:bordered-grades"_s;
        QTest::newRow("wrong case") << u"builtin:Competency"_s << u"builtin:standard"_s;
        QTest::newRow("school template") << u"5f0c1a2e-0000-4000-8000-000000000001"_s << u"builtin:standard"_s;
        QTest::newRow("empty") << QString(u""_s) << u"builtin:standard"_s;
        QTest::newRow("missing") << QString() << u"builtin:standard"_s;
    }
    void byId()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(BuiltinTemplates::byId(id).id, expected);
    }

    // The same percentage is graded by the bands of each template: 40 is ECA in the primary
    // panels, D in the bordered design and E in the standard one.
    void ownGradeBandsGrade_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("grade");
        QTest::newRow("90 primary panels") << u"builtin:primary-panels"_s << 90.0 << u"EX"_s;
        QTest::newRow("90 standard") << u"builtin:standard"_s << 90.0 << u"A"_s;
        QTest::newRow("40 primary panels") << u"builtin:primary-panels"_s << 40.0 << u"ECA"_s;
        QTest::newRow("40 bordered") << u"builtin:bordered-grades"_s << 40.0 << u"D"_s;
        QTest::newRow("40 standard") << u"builtin:standard"_s << 40.0 << u"E"_s;
        QTest::newRow("70 competency grades") << u"builtin:competency-grades"_s << 70.0 << u"B"_s;
    }
    void ownGradeBandsGrade()
    {
        QFETCH(QString, id);
        QFETCH(double, percentage);
        QFETCH(QString, grade);
        // The band is dereferenced at once, so a new row needs a percentage that the bands of its
        // template cover.
        QCOMPARE(GradeBand::of(BuiltinTemplates::byId(id).grades, percentage)->grade, grade);
    }

    void contentsFollowTheirDesign()
    {
        const ReportTemplate& annual = BuiltinTemplates::byId(u"builtin:classic-annual"_s);
        QCOMPARE(annual.period, ReportPeriod::annual);
        QCOMPARE(annual.style.pageBorder, PageBorder::single);
        QCOMPARE(annual.style.font, TemplateFont::serif);
        QVERIFY(!annual.style.zebra);
        // QCOMPARE leaves the test when it fails, so the size is checked before the blocks are
        // reached by index.
        QCOMPARE(annual.blocks.size(), std::size_t(8));
        // The cast gives a pointer that is checked before use, so a block of another type at this
        // position fails the test instead of crashing it.
        const auto* table = annual.blocks[3]->as<ResultsTableBlock>();
        QVERIFY(table);
        QCOMPARE(table->settings().captions.at(ResultColumn::weighted).en, u"N x C"_s);
        const auto* row = annual.blocks[5]->as<RowBlock>();
        QVERIFY(row);
        // Three cells are required before the middle one is read below.
        QCOMPARE(row->settings().cells.size(), std::size_t(3));
        QCOMPARE(row->settings().cells[1]->as<StatTableBlock>()->settings().title.fr, u"Travail"_s);

        const ReportTemplate& bordered = BuiltinTemplates::byId(u"builtin:bordered-grades"_s);
        // The stamp text must be the last block; adding another after it makes this cast or the
        // checks that follow fail.
        const auto* stamp = bordered.blocks.back()->as<FreeTextBlock>();
        QVERIFY(stamp && !stamp->settings().small && stamp->settings().emphasis);
        QCOMPARE(stamp->settings().align, TextAlignment::center);
        QCOMPARE(bordered.blocks[1]->as<StudentDetailsBlock>()->settings().photoShape, PhotoShape::rounded);

        QCOMPARE(BuiltinTemplates::byId(u"builtin:cm-secondary-term"_s).blocks.size(), std::size_t(10));
        QCOMPARE(
            BuiltinTemplates::byId(u"builtin:technical-college"_s).blocks.back()->as<SignaturesBlock>()->settings().who,
            std::vector<Signer> {Signer::principal});
        // The blank template starts without blocks and without an id, so byId cannot be used to
        // ask for it: an empty id gives the standard one.
        QVERIFY(BuiltinTemplates::blank().blocks.empty());
        QVERIFY(BuiltinTemplates::blank().id.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBuiltinTemplates)
#include "test_builtin_templates.moc"

/*
 * Tests the edits of a report template: undo history, moving and nudging blocks, table columns,
 * ordered lists, signers, grade bands and row cells. The edit functions take a value and hand back
 * a changed one, so the tests compare results instead of watching an object change. EditHistory is
 * the exception: it holds state, and its tests depend on the order of record, undo, redo and
 * markSaved. Templates made of numbered dividers let a test recognise a state by its block count
 * or by the order of its spaces.
 */
#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/template_editing/block_edits.h"
#include "quillora_domain/template_editing/edit_history.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::domain::templates;

namespace {

// A template of dividers whose spaces name them: dividers(3) holds spaces 0, 1, 2.
ReportTemplate dividers(int count)
{
    ReportTemplate layout;
    // The loop index becomes the divider's space, which spaces() reads back as the block's
    // identity after a move.
    for (int i = 0; i < count; ++i)
        layout.blocks.push_back(std::make_shared<const DividerBlock>(DividerSettings {double(i)}));
    return layout;
}

QList<int> spaces(const ReportTemplate& layout)
{
    QList<int> out;
    // A block that is not a divider shows up as -1, a value dividers() never gives.
    for (const BlockPtr& block : layout.blocks)
        out.append(block->as<DividerBlock>() ? int(block->as<DividerBlock>()->settings().space) : -1);
    return out;
}

} // namespace

class TestTemplateEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void historyKeepsEightySteps()
    {
        EditHistory history(dividers(0));
        // 81 edits after the opened template make 82 states: the current one, 80 to go back to,
        // and one too many.
        for (int i = 1; i <= 81; ++i)
            history.record(dividers(i));
        QCOMPARE(history.undoCount(), 80);
        int undos = 0;
        while (history.undo())
            ++undos;
        QCOMPARE(undos, 80);
        // The oldest step (the opened template) was dropped: the earliest left is the first edit.
        QCOMPARE(history.current().blocks.size(), std::size_t(1));
        QCOMPARE(history.redoCount(), 80);
        // The body is empty because redo() does the work and returns false once nothing is left.
        while (history.redo()) { }
        QCOMPARE(history.current().blocks.size(), std::size_t(81));
        QCOMPARE(history.undoCount(), 80);
    }

    void anEditAfterAnUndoEmptiesRedo()
    {
        EditHistory history(dividers(1));
        history.record(dividers(2));
        history.record(dividers(3));
        QVERIFY(history.undo());
        QVERIFY(history.canRedo());
        // The undo left the two-block state current with three blocks waiting in redo; recording
        // five starts a new line, so the three-block state can't be reached any more.
        history.record(dividers(5));
        QVERIFY(!history.canRedo());
        QVERIFY(!history.redo());
        QCOMPARE(history.current().blocks.size(), std::size_t(5));
    }

    void undoAndRedoKeepTheUnsavedFlag()
    {
        EditHistory history(dividers(1));
        QVERIFY(!history.dirty());
        QVERIFY(!history.undo()); // nothing to undo: nothing happens
        QVERIFY(!history.dirty());
        history.record(dividers(2));
        history.markSaved();
        QVERIFY(history.undo()); // back to the opened template, still unsaved
        QVERIFY(history.dirty());
        history.markSaved();
        // The last save was made with one block, so stepping forward to two blocks leaves unsaved
        // work again.
        QVERIFY(history.redo());
        QVERIFY(history.dirty());
        QCOMPARE(history.current(), dividers(2));
    }

    // Gaps are counted in the four-block template before the block is taken out: gap 0 is above
    // the first block and gap 4 below the last. The index is the block's place afterwards, so
    // moving down lands one lower than the gap: block 0 to gap 3 ends at index 2.
    void moves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QList<int>>("order"); // empty: no change
        QTest::addColumn<int>("index");
        QTest::newRow("block 0 to gap 3") << 0 << 3 << QList<int> {1, 2, 0, 3} << 2;
        // The gaps directly above and below a block both leave it where it is, and this counts as
        // no move, not as a move with an unchanged order.
        QTest::newRow("gap above itself") << 1 << 1 << QList<int> {} << -1;
        QTest::newRow("gap below itself") << 1 << 2 << QList<int> {} << -1;
        QTest::newRow("move up") << 2 << 1 << QList<int> {0, 2, 1, 3} << 1;
        QTest::newRow("move down") << 1 << 3 << QList<int> {0, 2, 1, 3} << 2;
        QTest::newRow("to the end") << 0 << 4 << QList<int> {1, 2, 3, 0} << 3;
        QTest::newRow("to the top") << 3 << 0 << QList<int> {3, 0, 1, 2} << 0;
        QTest::newRow("no such block") << 4 << 0 << QList<int> {} << -1;
    }
    void moves()
    {
        QFETCH(int, from);
        QFETCH(int, gap);
        QFETCH(QList<int>, order);
        QFETCH(int, index);
        const std::optional<MovedBlock> moved = withMoved(dividers(4), from, gap);
        // An empty order in the row stands for an empty result; its index of -1 is then never
        // compared.
        QCOMPARE(moved.has_value(), !order.isEmpty());
        if (moved) {
            QCOMPARE(spaces(moved->layout), order);
            QCOMPARE(moved->index, index);
        }
    }

    void insertsRemovesAndCopies()
    {
        const ReportTemplate empty;
        // Position 5 lies past the end of an empty template, yet the block is still inserted.
        const ReportTemplate one = withInserted(empty, 5, newBlock(BlockKind::title));
        QCOMPARE(one.blocks.size(), std::size_t(1));
        QCOMPARE(withRemoved(one, 0).blocks.size(), std::size_t(0));
        // Removing a position that doesn't exist leaves the template as it was.
        QCOMPARE(withRemoved(one, 3).blocks.size(), std::size_t(1));

        BlockStyle style;
        style.bold = true;
        const BlockPtr original = newBlock(BlockKind::divider)->withStyle(style);
        const BlockPtr copy = copyOf(original);
        // The copy must be a separate object with equal content, style included; comparing the
        // pointers alone would not show that the style came along.
        QVERIFY(copy != original);
        QVERIFY(sameBlock(copy, original));
        QVERIFY(copy->style().bold);
    }

    // Left and right change offsetX, held between -200 and 200; up and down change spaceAbove,
    // held between 0 and 120. A step that would cross a limit stops on it: -199 less 2 gives -200.
    // The big flag selects the longer step.
    void nudges_data()
    {
        QTest::addColumn<double>("offsetX");
        QTest::addColumn<double>("spaceAbove");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("big");
        QTest::addColumn<double>("offsetAfter");
        QTest::addColumn<double>("aboveAfter");
        QTest::newRow("shift right at 195") << 195.0 << 0.0 << int(Nudge::right) << true << 200.0 << 0.0;
        QTest::newRow("shift right at 200") << 200.0 << 0.0 << int(Nudge::right) << true << 200.0 << 0.0;
        QTest::newRow("left by 2") << 0.0 << 0.0 << int(Nudge::left) << false << -2.0 << 0.0;
        QTest::newRow("left at -199") << -199.0 << 0.0 << int(Nudge::left) << false << -200.0 << 0.0;
        QTest::newRow("up at 0") << 0.0 << 0.0 << int(Nudge::up) << true << 0.0 << 0.0;
        QTest::newRow("down by 10") << 0.0 << 5.0 << int(Nudge::down) << true << 0.0 << 15.0;
        QTest::newRow("down at 119") << 0.0 << 119.0 << int(Nudge::down) << false << 0.0 << 120.0;
    }
    void nudges()
    {
        QFETCH(double, offsetX);
        QFETCH(double, spaceAbove);
        QFETCH(int, direction);
        QFETCH(bool, big);
        BlockStyle style;
        style.offsetX = offsetX;
        style.spaceAbove = spaceAbove;
        // The direction travels through the table as an int and is turned back into the enum here.
        const BlockStyle after = nudged(style, Nudge(direction), big);
        // QTEST compares the value with the column of that name in the current row.
        QTEST(after.offsetX, "offsetAfter");
        QTEST(after.spaceAbove, "aboveAfter");
    }

    void columnChipsAndTheTableTheyActOn()
    {
        using C = ResultColumn;
        // Toggling off the only column changes nothing, so a table keeps at least one.
        QCOMPARE(toggledColumn({C::subject}, C::subject), std::vector<C> {C::subject});
        QCOMPARE(toggledColumn({C::subject}, C::grade), (std::vector<C> {C::subject, C::grade}));
        QCOMPARE(toggledColumn({C::subject, C::rank, C::grade}, C::rank), (std::vector<C> {C::subject, C::grade}));

        ReportTemplate layout = dividers(2);
        QCOMPARE(tableIndex(layout, std::nullopt), std::nullopt);
        layout.blocks.push_back(newBlock(BlockKind::resultsTable));
        layout.blocks.push_back(newBlock(BlockKind::resultsTable));
        // With nothing selected the first results table is used, at index 2 behind the two
        // dividers. A selected table is used itself, and a selected divider falls back to that
        // first table.
        QCOMPARE(tableIndex(layout, std::nullopt), 2);
        QCOMPARE(tableIndex(layout, 3), 3);
        QCOMPARE(tableIndex(layout, 0), 2);
    }

    void orderedChecklist_data()
    {
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("expected");
        // a = 0, b = 1, c = 2; `to` counts among the items left once the dragged one is out.
        QTest::newRow("a just below b") << QList<int> {0, 1, 2} << 0 << 1 << QList<int> {1, 0, 2};
        // Taking item 0 out leaves 1 and 2, so position 2 is the end of the list. Position 9 is
        // held to the same place, and -3 to position 0.
        QTest::newRow("a below c") << QList<int> {0, 1, 2} << 0 << 2 << QList<int> {1, 2, 0};
        QTest::newRow("dropped where it started") << QList<int> {0, 1, 2} << 1 << 1 << QList<int> {0, 1, 2};
        QTest::newRow("past the end is clamped") << QList<int> {0, 1, 2} << 0 << 9 << QList<int> {1, 2, 0};
        QTest::newRow("before the start is clamped") << QList<int> {0, 1, 2} << 2 << -3 << QList<int> {2, 0, 1};
    }
    void orderedChecklist()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, expected);
        // The columns hold QList, while reordered() works on std::vector, hence the conversion
        // both ways.
        const std::vector<int> moved = reordered(std::vector<int>(chosen.begin(), chosen.end()), from, to);
        QCOMPARE(QList<int>(moved.begin(), moved.end()), expected);
    }

    void tickingAppendsAndUntickingRemoves()
    {
        using S = Signer;
        std::vector<S> who {S::parent, S::classMaster, S::principal};
        // Unlike the table columns, signers can all be unticked, down to an empty list.
        for (const S signer : {S::parent, S::classMaster, S::principal})
            who = ticked(who, signer, false);
        QVERIFY(who.empty());
        who = ticked(who, S::vicePrincipal, true);
        who = ticked(who, S::parent, true);
        // Signers stand in the order they were ticked, and ticking one a second time adds no
        // duplicate.
        QCOMPARE(who, (std::vector<S> {S::vicePrincipal, S::parent}));
        QCOMPARE(ticked(who, S::parent, true), who);
    }

    void gradeBands()
    {
        const std::vector<GradeBand> six = defaultGradeBands();
        const std::vector<GradeBand> seven = withBandAdded(six);
        QCOMPARE(seven.size(), std::size_t(7));
        // The new band goes to the end with a minimum of 0 and the letter G, the seventh letter
        // for the seventh band.
        QCOMPARE(seven.back(), (GradeBand {0, u"G"_s, {}}));
        const std::vector<GradeBand> five = withBandRemoved(six, 2);
        QCOMPARE(five.size(), std::size_t(5));
        // The band after the removed one moves up into its place.
        QCOMPARE(five[2].grade, six[3].grade);
        const std::vector<GradeBand> last {six.front()};
        // The only remaining band can't be removed, so the list never becomes empty this way.
        QCOMPARE(withBandRemoved(last, 0), last);

        // Outer spaces are dropped, a comma works as the decimal sign, and numbers outside 0 to
        // 100 are held to the nearer limit.
        QCOMPARE(bandMinimum(u" 75.5 "_s), 75.5);
        QCOMPARE(bandMinimum(u"150"_s), 100.0);
        QCOMPARE(bandMinimum(u"-4"_s), 0.0);
        QCOMPARE(bandMinimum(u"62,5"_s), 62.5);
        // These give no value at all. Infinity is rejected too, not held to 100 or 0 as an
        // ordinary number out of range would be.
        for (const QString& typed : {u""_s, u"-"_s, u"abc"_s, u"nan"_s, u"inf"_s, u"-inf"_s, u"1,2,3"_s})
            QCOMPARE(bandMinimum(typed), std::nullopt);
    }

    void rowCellsAndLines()
    {
        RowSettings four;
        four.cells = {newBlock(BlockKind::title), newBlock(BlockKind::divider), newBlock(BlockKind::title), nullptr};
        const RowBlock row(four);
        const auto two = withCellCount(row, 2);
        QCOMPARE(two->settings().cells.size(), std::size_t(2));
        // Growing back to four cells adds empty ones; the title that stood in the third cell was
        // lost when the row shrank to two.
        const auto again = withCellCount(*two, 4);
        QCOMPARE(again->settings().cells.size(), std::size_t(4));
        QVERIFY(again->settings().cells[1]);
        QVERIFY(!again->settings().cells[2] && !again->settings().cells[3]);

        // Each line is trimmed, and lines with nothing left are skipped, so the blank middle lines
        // leave no entries.
        QCOMPARE(linesOf(u"  first word \n\n   \nsecond  "_s), (QStringList {u"first word"_s, u"second"_s}));
    }
};

QTEST_GUILESS_MAIN(TestTemplateEditing)
#include "test_template_editing.moc"

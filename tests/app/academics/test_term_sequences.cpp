// The term sequences editor in a window over a real local database: weights as typed, the window sheet's lock
// default and its refusals, removing a level's dates while its classes keep theirs, a sequence with marks kept,
// and a user without the leadership roles seeing no control.
#include "calendar_screen.h"
#include "local_school.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/chip.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "features/academics/presentation/term_sequences.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::CalendarDateField;
using academics_test::sheetTitled;

namespace {

// Drives the term sequences editor as a user would and compares what it shows with what the
// database holds. A test seeds its rows, opens a SequencesWindow on term 't1', clicks through the
// sheets found by title, and polls until the screen or a table has caught up. Cards, tiles and
// sheets are looked up again after a change instead of being kept. The school and the fixed clock
// are renewed around each test, and the window, a local variable of the test, is gone before they
// are.
struct SequencesWindow {
    // The scope is attached before the editor is created, so the editor finds it through its
    // parent window. The flag decides whether the editor offers its controls.
    explicit SequencesWindow(bool mayManage)
    {
        scope.attach(&window);
        window.resize(900, 800);
        auto* layout = new QVBoxLayout(&window);
        editor = new academics::TermSequences(u"S"_s, u"y"_s, u"t1"_s, mayManage, &window);
        layout->addWidget(editor);
        layout->addStretch(1);
        window.show();
        // QVERIFY leaves the function it stands in. Inside the lambda a failure is recorded, but
        // the constructor still runs to its end.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
    }
    // Finds a card by the name it shows and skips hidden ones. Null means no such card at the
    // moment, which lets callers poll both for a card to appear and for it to go.
    QWidget* card(const QString& name) const
    {
        for (QWidget* card : editor->findChildren<QWidget*>(u"sequenceCard"_s)) {
            auto* label = card->findChild<QLabel*>(u"sequenceName"_s);
            if (label && label->text() == name && card->isVisible())
                return card;
        }
        return nullptr;
    }
    // Gives an empty string while the card is missing, so a polling comparison simply tries again.
    QString datesLine(const QString& name) const
    {
        QWidget* shown = card(name);
        return shown ? shown->findChild<QLabel*>(u"sequenceDatesLine"_s)->text() : QString();
    }

    // Declared before the window and so destroyed after it: the editor can still reach its scope
    // while it is torn down.
    state::ProviderScope scope;
    QWidget window;
    // Owned by the window, which is its parent.
    academics::TermSequences* editor = nullptr;
};

// Clears the field, then sends the text key by key, so the field sees real typing. An empty text
// leaves the field cleared, which is how the tests enter nothing. The field has to exist in the
// sheet.
void typeInto(widgets::AppSheet* sheet, const QString& field, const QString& text)
{
    QLineEdit* edit = sheet->findChild<widgets::AdaptiveTextField*>(field)->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestTermSequences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // Expected texts such as "Oct 10, 2025" and "Weight 1.5" are written in English form; a
        // machine with another locale would otherwise format them differently.
        QLocale::setDefault(QLocale(QLocale::English));
    }
    // Form 1 has two classes and Form 2 has none. No sequence is seeded here, because the weight
    // test starts from the empty editor; the other tests add their own.
    void init()
    {
        m_school = std::make_unique<academics_test::LocalSchool>();
        m_school->seed({
            u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), "
            "('L2', 'S', 'Form 2', 2)"_s,
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1b', 'S', 'L1', '1B'), "
            "('c1a', 'S', 'L1', '1A')"_s,
        });
        // Keeps today at 10 September 2025, before the October dates picked below, on whatever day
        // the tests run.
        m_clock = std::make_unique<async::FakeClock>(QDateTime(QDate(2025, 9, 10), QTime(9, 0), QTimeZone::utc()));
        m_clockOverride = std::make_unique<async::ClockOverride>(*m_clock);
    }
    // The override was built on the clock, so it is lifted before the clock is destroyed.
    void cleanup()
    {
        m_clockOverride.reset();
        m_clock.reset();
        m_school.reset();
    }

    // A comma works as the decimal sign even under the English locale. Zero, negative numbers,
    // words and an empty field all fall back to a weight of 1. The stored column has one decimal
    // because the query formats it so, while the chip drops a needless ".0".
    void weightsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chip");
        QTest::newRow("comma") << u"1,5"_s << u"1.5"_s << u"Weight 1.5"_s;
        QTest::newRow("whole") << u"2"_s << u"2.0"_s << u"Weight 2"_s;
        QTest::newRow("zero") << u"0"_s << u"1.0"_s << u"Weight 1"_s;
        QTest::newRow("negative") << u"-2"_s << u"1.0"_s << u"Weight 1"_s;
        QTest::newRow("text") << u"abc"_s << u"1.0"_s << u"Weight 1"_s;
        QTest::newRow("empty") << QString() << u"1.0"_s << u"Weight 1"_s;
    }
    void weightsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, chip);
        SequencesWindow screen(true);
        // Waits for the note shown when the term has no sequence, so the click comes after the
        // first load.
        QTRY_VERIFY(screen.editor->findChild<QLabel*>(u"seqNone"_s)->isVisible());
        QTest::mouseClick(screen.editor->findChild<QPushButton*>(u"seqAdd"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The assignment sits inside the polled condition: each try looks for the sheet again, and
        // the last one leaves its pointer in the variable.
        QTRY_VERIFY((sheet = sheetTitled(u"Add sequence"_s)));
        QVERIFY(!sheet->findChild<widgets::AdaptiveTextField*>(u"seqOrder"_s)); // placed last by the store
        // The sheet offers 1 to begin with. The "empty" row clears it, so the 1 stored there comes
        // from the fallback and not from this default.
        QCOMPARE(sheet->findChild<widgets::AdaptiveTextField*>(u"seqWeight"_s)->text(), u"1"_s);
        // The spaces around the name have to be trimmed, or the card lookup below, which compares
        // whole names, would not find it.
        typeInto(sheet, u"seqName"_s, u"  Sequence 1 "_s);
        typeInto(sheet, u"seqWeight"_s, typed);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"seqSave"_s), Qt::LeftButton);
        QTRY_VERIFY(screen.card(u"Sequence 1"_s));
        // Reads weight and position in one string: the "comma" row gives "1.5 1". The 1 at the end
        // is the place given to the first sequence of the term. The query needs no condition since
        // there is just one row.
        QCOMPARE(
            m_school->value(u"SELECT printf('%.1f', weight) || ' ' || sort_order FROM sequence"_s), stored + u" 1"_s);
        QCOMPARE(screen.card(u"Sequence 1"_s)->findChild<widgets::Chip*>(u"sequenceWeight"_s)->label(), chip);
        QCOMPARE(screen.datesLine(u"Sequence 1"_s), u"No dates: runs for every level, never locks"_s);
    }

    // Covers two kinds of unusable input in turn: a position that is not a number, in an edit that
    // otherwise succeeds, and a name of blanks only, in an add.
    void blankNameWritesNothingAndPositionKeptWhenNotWhole()
    {
        m_school->seed({u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) "
                        "VALUES ('s1', 'S', 'y', 't1', 'Sequence 1', 4, 1)"_s});
        SequencesWindow screen(true);
        QTRY_VERIFY(screen.card(u"Sequence 1"_s));
        QTest::mouseClick(screen.card(u"Sequence 1"_s)->findChild<QToolButton*>(u"sequenceEdit"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = sheetTitled(u"Edit Sequence 1"_s)));
        QCOMPARE(sheet->findChild<widgets::AdaptiveTextField*>(u"seqOrder"_s)->text(), u"4"_s);
        typeInto(sheet, u"seqOrder"_s, u"x"_s);
        typeInto(sheet, u"seqName"_s, u"Seq A"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"seqSave"_s), Qt::LeftButton);
        // The new name on a card proves that the save went through, so the position read next is
        // the one kept by the save and not one read too early.
        QTRY_VERIFY(screen.card(u"Seq A"_s));
        QCOMPARE(m_school->value(u"SELECT sort_order FROM sequence"_s), u"4"_s);

        QTest::mouseClick(screen.editor->findChild<QPushButton*>(u"seqAdd"_s), Qt::LeftButton);
        QTRY_VERIFY((sheet = sheetTitled(u"Add sequence"_s)));
        typeInto(sheet, u"seqName"_s, u"   "_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"seqSave"_s), Qt::LeftButton);
        // A blank name closes the sheet like a successful save does, so only the table can tell
        // that nothing was added.
        QTRY_VERIFY(!sheetTitled(u"Add sequence"_s));
        // A row written late would be missed by counting at once; pending work is let finish
        // first.
        quillora::testing::settle();
        QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM sequence"_s), u"1"_s);
    }

    // One long visit in which each part needs the state left by the last: dates for Form 1, then
    // dates of their own for class 1A, then removal of the level's dates. The variable window is
    // pointed at each new sheet in turn, while dates stays open underneath.
    void windowSheet()
    {
        m_school->seed({u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) "
                        "VALUES ('s1', 'S', 'y', 't1', 'Sequence 1', 1, 1)"_s});
        SequencesWindow screen(true);
        QTRY_VERIFY(screen.card(u"Sequence 1"_s));
        quillora::testing::settle();
        QTest::mouseClick(screen.card(u"Sequence 1"_s)->findChild<QPushButton*>(u"sequenceDates"_s), Qt::LeftButton);
        widgets::AppSheet* dates = nullptr;
        QTRY_VERIFY((dates = sheetTitled(u"Dates of Sequence 1"_s)));
        auto* form1 = dates->findChild<widgets::MobileListTile*>(u"seqLevel_L1"_s);
        QCOMPARE(form1->subtitle(), u"No dates"_s);
        QVERIFY(!dates->findChild<QToolButton*>(u"seqClassExceptions_L1"_s)); // no dates yet: no class list

        QTest::mouseClick(form1, Qt::LeftButton);
        widgets::AppSheet* window = nullptr;
        QTRY_VERIFY((window = sheetTitled(u"Sequence 1: Form 1"_s)));
        QVERIFY(!window->findChild<QPushButton*>(u"seqClearDates"_s)); // nothing to remove yet
        academics_test::pickDay(window->findChild<CalendarDateField*>(u"seqEnds"_s), QDate(2025, 10, 10));
        // Picking the end fills in the lock date seven days later: 10 October gives 17 October.
        QCOMPARE(window->findChild<CalendarDateField*>(u"seqLocks"_s)->value(), std::optional(QDate(2025, 10, 17)));
        auto* save = window->findChild<QPushButton*>(u"seqWindowSave"_s);
        auto* error = window->findChild<QLabel*>(u"seqWindowError"_s);
        QTest::mouseClick(save, Qt::LeftButton); // no start
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), u"The end must be on or after the start, and the lock date on or after the end."_s);
        academics_test::pickDay(window->findChild<CalendarDateField*>(u"seqStarts"_s), QDate(2025, 10, 11));
        QTest::mouseClick(save, Qt::LeftButton); // ends before it starts
        // The error is already visible from the first refusal, so waiting for it would prove
        // nothing. Pending work is let finish, then the open sheet and the empty table show that
        // this save was refused as well.
        quillora::testing::settle();
        QVERIFY(sheetTitled(u"Sequence 1: Form 1"_s));
        QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM sequence_window"_s), u"0"_s);
        // Start and end may be equal: the rule is on or after, so 10 October to 10 October is
        // accepted.
        academics_test::pickDay(window->findChild<CalendarDateField*>(u"seqStarts"_s), QDate(2025, 10, 10));
        QTest::mouseClick(save, Qt::LeftButton); // one and the same day for start and end
        QTRY_VERIFY(!sheetTitled(u"Sequence 1: Form 1"_s));
        // The tile is looked up on each try, so the comparison also holds if the list is built
        // anew after the save.
        QTRY_COMPARE(dates->findChild<widgets::MobileListTile*>(u"seqLevel_L1"_s)->subtitle(),
            u"Oct 10, 2025 to Oct 10, 2025, locks after Oct 17, 2025"_s);
        // The card behind the sheets follows the save while the dates sheet is still open.
        QTRY_COMPARE(screen.datesLine(u"Sequence 1"_s), u"Dates set for 1 level"_s);

        // Form 1 has dates now: its classes may depart from them.
        auto* exceptions = dates->findChild<QToolButton*>(u"seqClassExceptions_L1"_s);
        QVERIFY(exceptions);
        // Form 2 still has no dates, so it offers no class exceptions.
        QVERIFY(!dates->findChild<QToolButton*>(u"seqClassExceptions_L2"_s));
        exceptions->click();
        auto* class1a = dates->findChild<widgets::MobileListTile*>(u"seqClass_c1a"_s);
        QTRY_VERIFY(class1a->isVisible());
        QCOMPARE(class1a->subtitle(), u"Same as the level"_s);
        QTest::mouseClick(class1a, Qt::LeftButton);
        QTRY_VERIFY((window = sheetTitled(u"Sequence 1: 1A"_s)));
        // The class's dates, 1 to 3 October, lie wholly before the level's 10 October: an
        // exception need not fall within the level's dates.
        academics_test::pickDay(window->findChild<CalendarDateField*>(u"seqStarts"_s), QDate(2025, 10, 1));
        academics_test::pickDay(window->findChild<CalendarDateField*>(u"seqEnds"_s), QDate(2025, 10, 3));
        QTest::mouseClick(window->findChild<QPushButton*>(u"seqWindowSave"_s), Qt::LeftButton);
        // One row for Form 1 and one for 1A: the class's dates are added beside the level's and do
        // not replace them.
        QTRY_COMPARE(m_school->value(u"SELECT COUNT(*) FROM sequence_window"_s), u"2"_s);

        // Removing the level's dates keeps the class's own.
        QTRY_VERIFY(dates->findChild<widgets::MobileListTile*>(u"seqLevel_L1"_s));
        QTest::mouseClick(dates->findChild<widgets::MobileListTile*>(u"seqLevel_L1"_s), Qt::LeftButton);
        QTRY_VERIFY((window = sheetTitled(u"Sequence 1: Form 1"_s)));
        // The button was absent when this sheet first opened; it is there now because the level
        // has dates to remove.
        QTest::mouseClick(window->findChild<QPushButton*>(u"seqClearDates"_s), Qt::LeftButton);
        QTRY_COMPARE(m_school->value(u"SELECT GROUP_CONCAT(sub_class_id) FROM sequence_window"_s), u"c1a"_s);
        // The line counts levels only, so the dates 1A still has do not make it 1. It also differs
        // from the text of a sequence that has no dates at all.
        QTRY_COMPARE(screen.datesLine(u"Sequence 1"_s), u"Dates set for 0 levels"_s);
        QTRY_COMPARE(dates->findChild<widgets::MobileListTile*>(u"seqLevel_L1"_s)->subtitle(), u"No dates"_s);
        // The way to the class list goes with the level's dates, even though 1A keeps its row.
        QVERIFY(!dates->findChild<QToolButton*>(u"seqClassExceptions_L1"_s));
        QTest::mouseClick(dates->findChild<QPushButton*>(u"seqDatesDone"_s), Qt::LeftButton);
        QTRY_VERIFY(!sheetTitled(u"Dates of Sequence 1"_s));
    }

    // The two rows run the same clicks; only the seeded data decides between refusal and deletion.
    void sequenceWithMarksIsKept_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::newRow("with a mark") << true;
        QTest::newRow("without") << false;
    }
    void sequenceWithMarksIsKept()
    {
        QFETCH(bool, marked);
        m_school->seed({u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) "
                        "VALUES ('s1', 'S', 'y', 't1', 'Sequence 1', 1, 1)"_s});
        // The mark hangs on an assessment, and the assessment on the sequence. The other row has
        // neither of them.
        if (marked)
            m_school->seed({u"INSERT INTO assessment (id, school_id, sequence_id) VALUES ('a1', 'S', 's1')"_s,
                u"INSERT INTO mark (id, school_id, assessment_id) VALUES ('m1', 'S', 'a1')"_s});
        SequencesWindow screen(true);
        QTRY_VERIFY(screen.card(u"Sequence 1"_s));
        QTest::mouseClick(screen.card(u"Sequence 1"_s)->findChild<QToolButton*>(u"sequenceDelete"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = sheetTitled(u"Delete sequence"_s)));
        QPushButton* confirm = nullptr;
        // The confirming button carries the same words as the sheet's title, so it is picked out
        // by its text among the push buttons alone.
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (button->text() == u"Delete sequence")
                confirm = button;
        }
        QTest::mouseClick(confirm, Qt::LeftButton);
        if (marked) {
            // Waiting for the message first means the refusal has been decided by the time the row
            // is counted.
            QTRY_COMPARE(widgets::transientMessageIn(screen.editor),
                u"Tests are grouped in this sequence, so it cannot be deleted. Move its tests to another sequence or "
                "delete them first."_s);
            QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM sequence"_s), u"1"_s);
            QVERIFY(screen.card(u"Sequence 1"_s));
        } else {
            // The card going away marks the end of the deletion, after which the count can be read
            // once.
            QTRY_VERIFY(!screen.card(u"Sequence 1"_s));
            QCOMPARE(m_school->value(u"SELECT COUNT(*) FROM sequence"_s), u"0"_s);
        }
    }

    // A sequence is seeded so that there is a card on which the controls could appear; without one
    // their absence would prove nothing. The weight stays readable for this user.
    void withoutTheRolesNoControl()
    {
        m_school->seed({u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) "
                        "VALUES ('s1', 'S', 'y', 't1', 'Sequence 1', 1, 2.5)"_s});
        SequencesWindow screen(false);
        QTRY_VERIFY(screen.card(u"Sequence 1"_s));
        QCOMPARE(
            screen.card(u"Sequence 1"_s)->findChild<widgets::Chip*>(u"sequenceWeight"_s)->label(), u"Weight 2.5"_s);
        // findChild also finds hidden widgets, so these checks demand that the controls were not
        // created, which is stricter than not being shown.
        QVERIFY(!screen.editor->findChild<QPushButton*>(u"seqAdd"_s));
        QVERIFY(!screen.editor->findChild<QWidget*>(u"sequenceDates"_s));
        QVERIFY(!screen.editor->findChild<QWidget*>(u"sequenceEdit"_s));
        QVERIFY(!screen.editor->findChild<QWidget*>(u"sequenceDelete"_s));
    }

private:
    std::unique_ptr<academics_test::LocalSchool> m_school;
    std::unique_ptr<async::FakeClock> m_clock;
    // Declared after the clock it was built on, so it is destroyed first here too if cleanup has
    // not already done so.
    std::unique_ptr<async::ClockOverride> m_clockOverride;
};

QTEST_MAIN(TestTermSequences)
#include "test_term_sequences.moc"

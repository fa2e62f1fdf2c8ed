// The end of the year: which card's average decides, the outcome it proposes, one decision per pupil and year,
// the move of a promoted pupil (once, from the class of the decision) and the promotion page with its approvals.
#include "app/classes/classes_fixture.h"

#include "core/widgets/status_badge.h"
#include "features/promotion/data/promotion_repository.h"
#include "features/promotion/presentation/promotion_page.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;
using promotion::PromotionOutcome;
using promotion::PromotionRow;

namespace {

// Levels of orders 1, 2 and 4 (Form 4 the last). Form 1B: Ada Abe (three term cards and the annual card of 12.5),
// Ben Bell (9 in the last term), Cy Cole (no card). Form 2A: Dan Diaz (15). Form 4: Eve Eto (10).
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y1', 'S', '2025/2026', 1), "
    "('y2', 'S', '2026/2027', 0)"_s,
    u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on) VALUES "
    "('t1', 'S', 'y1', 'Term 1', 1, '2025-09-01'), ('t2', 'S', 'y1', 'Term 2', 2, '2026-01-05'), "
    "('t3', 'S', 'y1', 'Term 3', 3, '2026-04-06'), ('u1', 'S', 'y2', 'Term 1', 1, '2026-09-07')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('l1', 'S', 'Form 1', 1), "
    "('l2', 'S', 'Form 2', 2), ('l4', 'S', 'Form 4', 4)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1b', 'S', 'l1', 'Form 1B'), "
    "('c2a', 'S', 'l2', 'Form 2A'), ('c2b', 'S', 'l2', 'Form 2B'), ('c4', 'S', 'l4', 'Form 4')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, status) VALUES "
    "('ada', 'S', 'Ada', 'Abe', 'c1b', 'enrolled'), ('ben', 'S', 'Ben', 'Bell', 'c1b', 'enrolled'), "
    "('cy', 'S', 'Cy', 'Cole', 'c1b', 'enrolled'), ('dan', 'S', 'Dan', 'Diaz', 'c2a', 'enrolled'), "
    "('eve', 'S', 'Eve', 'Eto', 'c4', 'enrolled')"_s,
    u"INSERT INTO report_card_template (id, school_id, name, period) VALUES ('tpl-year', 'S', 'Year', 'annual'), "
    "('tpl-term', 'S', 'Term', 'term')"_s,
    u"INSERT INTO report_card_template_version (id, school_id, template_id, number) VALUES "
    "('v-year', 'S', 'tpl-year', 1), ('v-term', 'S', 'tpl-term', 1)"_s,
    u"INSERT INTO report_card (id, school_id, student_id, term_id, template_version_id, general_average) VALUES "
    "('ada1', 'S', 'ada', 't1', 'v-term', 8), ('ada2', 'S', 'ada', 't2', 'v-term', 9.5), "
    "('ada3', 'S', 'ada', 't3', 'v-term', 14), ('adaY', 'S', 'ada', 't3', 'v-year', 12.5), "
    "('ben1', 'S', 'ben', 't1', NULL, 16), ('ben3', 'S', 'ben', 't3', NULL, 9), "
    "('cy3', 'S', 'cy', 't3', NULL, NULL), ('dan3', 'S', 'dan', 't3', NULL, 15), "
    "('eve3', 'S', 'eve', 't3', NULL, 10)"_s,
};

// Runs the calculation to its end for one class of the school 'S'. A new repository per call means
// no repository object is carried from one check to the next, so a change made with seed() is seen
// by the next call.
QList<PromotionRow> compute(const QString& classId)
{
    return async::runTask(promotion::PromotionRepository().compute(u"S"_s, classId));
}

// Passes the row on just as the caller holds it, even if the database has moved on since it was
// computed; the tests use this to approve from a stale list.
void approve(const PromotionRow& row)
{
    async::runTask(promotion::PromotionRepository().approve(row, u"S"_s));
}

QString classOf(const QString& student)
{
    return value(u"SELECT current_sub_class_id FROM student WHERE id = '%1'"_s.arg(student));
}

// Sums up a pupil's decisions in one text, each as year:level:outcome:approved with a space
// between, for example "y1:l1:promote:1 y2:l2:repeat:1". The inner query puts them in order of
// year. A second row for the same year would lengthen the text, so comparing it also rules out
// duplicates.
QString decisions(const QString& student)
{
    return value(u"SELECT group_concat(academic_year_id || ':' || from_level_id || ':' || outcome || ':' || "
                 "approved, ' ') FROM (SELECT * FROM promotion_decision WHERE student_id = '%1' "
                 "ORDER BY academic_year_id)"_s.arg(student));
}

} // namespace

// Each test starts from a freshly seeded database, so it may delete or change rows freely. The
// tests of the repository stop there; those of the page go on to build a scope and a window with
// show().
class TestPromotion : public QObject {
    Q_OBJECT

    PrintingScreens m_printing;

private Q_SLOTS:
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    // Takes things down in the reverse order of building: the window with its page, the scope it
    // is attached to, then the database beneath them. `m_page` is owned by the window and is only
    // cleared here. After a test that never called show() the window and scope are null and their
    // resets do nothing.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void listsEachPupilOnceWithTheYearsCard()
    {
        // The averages are chosen so that a wrong rule shows. Ada's annual card says 12.5 while
        // her last term says 14 and her terms average 10.5; both cards carry term t3, so only the
        // template's period tells them apart. Ben has 16 and then 9: the mean of 12.5 would
        // promote him, the last term makes him repeat. Cy's card has no average, so he gets no
        // row.
        const QList<PromotionRow> rows = compute(u"c1b"_s);
        // The annual card decides over the term cards; without one, the year's last term; no average, no row.
        QCOMPARE(rows,
            (QList<PromotionRow> {{u"ada"_s, u"Ada Abe"_s, 12.5, PromotionOutcome::promote, u"l1"_s, false},
                {u"ben"_s, u"Ben Bell"_s, 9.0, PromotionOutcome::repeat, u"l1"_s, false}}));
        // Eve has exactly 10, which is enough to pass, and Form 4 has the highest order, so
        // passing there means graduating.
        QCOMPARE(compute(u"c4"_s).value(0).outcome, PromotionOutcome::graduate);
        // Order 3 does not exist, but order 4 does, so Form 2 is not the last level and Dan is
        // promoted rather than graduated.
        QCOMPARE(compute(u"c2a"_s).value(0).outcome, PromotionOutcome::promote);
        // Cards of another year do not count in this one.
        seed({u"UPDATE academic_year SET is_current = (id = 'y2')"_s});
        // The single UPDATE turned y1 off and y2 on together. The cards all belong to terms of y1,
        // so nothing is left to decide on.
        QVERIFY(compute(u"c1b"_s).isEmpty());
    }

    // With two levels of order 2 the level after Form 1 would be ambiguous, so computing raises an
    // error instead of picking one. The class asked for need not belong to a duplicated level
    // itself.
    void levelsSharingAnOrderAreAnError()
    {
        seed({u"INSERT INTO level (id, school_id, name, order_index) VALUES ('l2b', 'S', 'Form 2 bis', 2)"_s});
        try {
            compute(u"c1b"_s);
            // Reached only if no exception was thrown; a normal return is the failure here.
            QFAIL("no error");
        } catch (const promotion::LevelOrderError& error) {
            // The message is compared up to the first level's name, which is enough to see that it
            // gives the order and a level involved.
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(u"Duplicate level order: 2 (Form 2"_s), error.what());
        }
        // No levels at all is not an error: the list is simply empty.
        seed({u"DELETE FROM level"_s});
        QVERIFY(compute(u"c1b"_s).isEmpty());
    }

    void approvingMovesAPupilOnceFromTheDecisionsClass()
    {
        // Kept as a value while the database changes, so it can be approved again later as an
        // outdated row.
        const PromotionRow ada = compute(u"c1b"_s).value(0);
        approve(ada);
        // Form 2 has two classes, 2A and 2B; a pupil of Form 1B goes to the one with the same
        // letter.
        QCOMPARE(classOf(u"ada"_s), u"c2b"_s);
        // The same row again (a second press, a stale list): the decision is the same, the pupil stays.
        approve(ada);
        QCOMPARE(classOf(u"ada"_s), u"c2b"_s);
        QCOMPARE(decisions(u"ada"_s), u"y1:l1:promote:1"_s);
        // In the class she moved to she shows approved, and approving there moves her no further.
        const PromotionRow moved = compute(u"c2b"_s).value(0);
        QVERIFY(moved.approved);
        // Form 2 has no following level in this school, so her class alone would not reveal a
        // second promotion. The decision does: it must still be the single one made from l1.
        approve(moved);
        QCOMPARE(classOf(u"ada"_s), u"c2b"_s);
        QCOMPARE(decisions(u"ada"_s), u"y1:l1:promote:1"_s);

        // No level of order 3: Dan's promotion is recorded and he stays.
        approve(compute(u"c2a"_s).value(0));
        QCOMPARE(classOf(u"dan"_s), u"c2a"_s);
        QCOMPARE(decisions(u"dan"_s), u"y1:l2:promote:1"_s);
        // Repeating and graduating pupils stay.
        approve(compute(u"c4"_s).value(0));
        QCOMPARE(classOf(u"eve"_s), u"c4"_s);
        QCOMPARE(decisions(u"eve"_s), u"y1:l4:graduate:1"_s);

        // Next year's decision is a new row; last year's stays as it was.
        seed({u"UPDATE academic_year SET is_current = (id = 'y2')"_s,
            u"INSERT INTO report_card (id, school_id, student_id, term_id, general_average) VALUES "
            "('adaN', 'S', 'ada', 'u1', 7)"_s});
        // Approval belongs to a year. Last year's approved decision does not make this row
        // approved, and the new average of 7, from the only term of y2, makes her repeat.
        const PromotionRow nextYear = compute(u"c2b"_s).value(0);
        QCOMPARE(nextYear.outcome, PromotionOutcome::repeat);
        QVERIFY(!nextYear.approved);
        approve(nextYear);
        // The new decision starts from l2, the level she is in now, while the one for y1 keeps its
        // l1.
        QCOMPARE(decisions(u"ada"_s), u"y1:l1:promote:1 y2:l2:repeat:1"_s);
        // Ada's two decisions, Dan's and Eve's make four, each with an id of its own, so neither
        // another pupil nor another year reuses one.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT id) FROM promotion_decision"_s), u"4"_s);
    }

    void thePageShowsAveragesAndOutcomes_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("approves");
        QTest::newRow("principal") << QStringList {u"principal"_s} << true;
        QTest::newRow("proprietor") << QStringList {u"proprietor"_s} << true;
        // Holds two roles, neither of which brings the right to approve: this user sees the list
        // without the buttons.
        QTest::newRow("vice-principal") << QStringList {u"vice_principal"_s, u"teacher"_s} << false;
    }
    void thePageShowsAveragesAndOutcomes()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, approves);
        // Checks one list for each set of roles: names, averages and outcomes are the same for
        // everyone, and only the approve buttons depend on the role.
        show(roles, 1280);
        // The first class by name is chosen at once.
        QTRY_COMPARE(m_page->selectedClassId(), std::optional(u"c1b"_s));
        // Averages are shown with two decimals, so 12.5 reads 12.50. The page loads
        // asynchronously; once these texts are there, the rest can be compared without polling.
        QTRY_COMPARE(labels(u"promotionAverage"_s), (QStringList {u"Average 12.50 / 20"_s, u"Average 9.00 / 20"_s}));
        QCOMPARE(labels(u"promotionName"_s), (QStringList {u"Ada Abe"_s, u"Ben Bell"_s}));
        QStringList outcomes;
        for (auto* chip : m_page->findChildren<widgets::StatusBadge*>(u"promotionOutcome"_s))
            outcomes << chip->text();
        QCOMPARE(outcomes, (QStringList {u"Promote"_s, u"Repeat"_s}));
        // One button per undecided pupil, and a single one for the whole class.
        QCOMPARE(buttons(u"promotionApprove"_s).size(), approves ? 2 : 0);
        QCOMPARE(buttons(u"promotionApproveAll"_s).size(), approves ? 1 : 0);
    }

    void aClassWithoutAveragesSaysSo()
    {
        seed({u"DELETE FROM report_card"_s});
        show({u"principal"_s}, 1280);
        // Waiting for the notice also means the loading is over, so the missing button below is a
        // result and not just a page that has yet to fill.
        QTRY_VERIFY(visible(u"promotionEmpty"_s));
        QVERIFY(buttons(u"promotionApproveAll"_s).isEmpty());
    }

    void aCardThatArrivesWhileThePageIsOpenShowsUp()
    {
        // Ben's card reaches the device after the page has shown Ada's (a download, or a write of this device).
        seed({u"DELETE FROM report_card WHERE student_id = 'ben'"_s});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(labels(u"promotionName"_s), QStringList {u"Ada Abe"_s});
        // Nothing tells the page about this write. The list has to follow the database by itself,
        // and Ada's row must survive the refresh.
        seed({u"INSERT INTO report_card (id, school_id, student_id, term_id, general_average) "
              "VALUES ('ben3', 'S', 'ben', 't3', 9)"_s});
        QTRY_COMPARE(labels(u"promotionName"_s), (QStringList {u"Ada Abe"_s, u"Ben Bell"_s}));
        QCOMPARE(labels(u"promotionAverage"_s), (QStringList {u"Average 12.50 / 20"_s, u"Average 9.00 / 20"_s}));
        QVERIFY(!m_page->loading());
    }

    void approveAllAsksFirstAndRunsOnce()
    {
        show({u"principal"_s}, 1280);
        QPushButton* all = nullptr;
        // value(0) gives null while there is no such button, so the lookup can be polled; `all`
        // keeps the button of the last try for the click.
        QTRY_VERIFY((all = buttons(u"promotionApproveAll"_s).value(0)) != nullptr);
        QTest::mouseClick(all, Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(sheet);
        // Asked, nothing written yet, and no second round can start.
        QCOMPARE(value(u"SELECT COUNT(*) FROM promotion_decision"_s), u"0"_s);
        // Hidden or disabled are both accepted, since either keeps a second round from starting
        // while the question is open.
        QVERIFY(
            buttons(u"promotionApproveAll"_s).isEmpty() || !buttons(u"promotionApproveAll"_s).value(0)->isEnabled());
        // The page counts as approving from the moment it asks, so cancelling has to clear this
        // state as well.
        QVERIFY(m_page->approving());
        // Cancelled: nothing happens.
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        QTRY_VERIFY(!m_page->approving());
        QCOMPARE(value(u"SELECT COUNT(*) FROM promotion_decision"_s), u"0"_s);

        // The button is looked up again, because the page may have rebuilt its buttons since the
        // first click.
        QTRY_VERIFY((all = buttons(u"promotionApproveAll"_s).value(0)) != nullptr);
        QTest::mouseClick(all, Qt::LeftButton);
        sheet = openSheet(m_window.get());
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        // Both must be over: the approvals themselves and the reload of the list that shows their
        // result.
        QTRY_VERIFY(!m_page->approving() && !m_page->loading());
        // Ada moved on and left the list; Ben repeats and shows approved.
        QTRY_COMPARE(labels(u"promotionName"_s), QStringList {u"Ben Bell"_s});
        QVERIFY(visible(u"promotionApproved"_s));
        QCOMPARE(classOf(u"ada"_s), u"c2b"_s);
        QCOMPARE(decisions(u"ben"_s), u"y1:l1:repeat:1"_s);

        // Pressed again: Ben approved again, Ada not moved further.
        QTest::mouseClick(buttons(u"promotionApproveAll"_s).value(0), Qt::LeftButton);
        sheet = openSheet(m_window.get());
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        QTRY_VERIFY(!m_page->approving() && !m_page->loading());
        QCOMPARE(classOf(u"ada"_s), u"c2b"_s);
        // Still two decisions, Ada's and Ben's: approving again adds no row.
        QCOMPARE(value(u"SELECT COUNT(*) FROM promotion_decision"_s), u"2"_s);
    }

    void approvingOneRow()
    {
        show({u"principal"_s}, 420);
        QTRY_COMPARE(buttons(u"promotionApprove"_s).size(), 2);
        // The buttons come in the order of the list, so index 1 is Ben, after Ada.
        QTest::mouseClick(buttons(u"promotionApprove"_s).value(1), Qt::LeftButton); // Ben
        // Only Ben's button goes, replaced by the approved mark; Ada can still be decided. He
        // repeats, so unlike a promoted pupil he stays in the class and in the list.
        QTRY_COMPARE(buttons(u"promotionApprove"_s).size(), 1);
        QVERIFY(visible(u"promotionApproved"_s));
        QCOMPARE(decisions(u"ben"_s), u"y1:l1:repeat:1"_s);
        QCOMPARE(classOf(u"ben"_s), u"c1b"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are set before the page is built, and as named locals they last until
        // the end of the test, through the grab and the legibility check.
        const Language language(french);
        const testing::RowTheme theme;
        // With Ben decided beforehand, one picture shows both states: Ada with her button and Ben
        // as approved.
        seed({u"INSERT INTO promotion_decision (id, school_id, student_id, academic_year_id, from_level_id, outcome, "
              "approved) VALUES ('d1', 'S', 'ben', 'y1', 'l1', 'repeat', 1)"_s});
        show({u"principal"_s}, width);
        QTRY_COMPARE(labels(u"promotionName"_s).size(), 2);
        QTRY_VERIFY(visible(u"promotionApproved"_s));
        // A grab during a running animation would differ from one run to the next.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window has very few colours, so this catches an empty picture
        // before it is kept.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(
            !testing::keepScreenshot(image, u"promotion"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"promotion"_s);
    }

private:
    // Builds scope, window and page in that order, with the scope attached before the page is
    // constructed inside the window. The QVERIFY at the end leaves only this function, so after a
    // failure the calling test still continues.
    void show(QStringList roles, int width)
    {
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new promotion::PromotionPage(m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Returns the visible labels' texts in the order of the widget tree, which the tests compare
    // with the order of the list. Hidden labels are left out, so parts the page keeps but does not
    // show do not count.
    QStringList labels(const QString& name) const
    {
        QStringList texts;
        for (auto* label : m_page->findChildren<QLabel*>(name)) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    }
    // The pointers are borrowed from the page and hold only until it rebuilds its rows, so tests
    // fetch them again after each change.
    QList<QPushButton*> buttons(const QString& name) const
    {
        QList<QPushButton*> shown;
        for (auto* button : m_page->findChildren<QPushButton*>(name)) {
            if (button->isVisible())
                shown << button;
        }
        return shown;
    }
    // True as soon as one widget of that name is on screen, as there may be several, one per
    // pupil. A hidden widget counts as absent.
    bool visible(const QString& name) const
    {
        for (auto* widget : m_page->findChildren<QWidget*>(name)) {
            if (widget->isVisible())
                return true;
        }
        return false;
    }

    // The order of these members matches the teardown in cleanup(): destroyed in reverse, the
    // window goes before the scope and the scope before the database.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    promotion::PromotionPage* m_page = nullptr;
};

QTEST_MAIN(TestPromotion)
#include "test_promotion.moc"

// The fee setup page and the fee hold sheet in a window: what each class pays, picking a level or a class, a fee
// saved and charged (or saved for a school without a year), amounts that set nothing, lifting and restoring a
// hold, and both as they show in both languages, both widths and both themes.
#include "app/classes/classes_fixture.h"

#include "core/async/run.h"
#include "core/widgets/snack_bar.h"
#include "features/finance/presentation/fee_exemption_sheet.h"
#include "features/finance/presentation/fee_setup_page.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

// School S in its current year: Form 1 (1A with two pupils, 1B), Form 2 (2A); a school-wide fee of 50000, one of
// 25000 for Form 1, and one of last year, never published, aimed at 2A. School T has a class and no current year.
const QStringList kSchool {
    u"INSERT INTO school (id, name) VALUES ('S', 'Hill School'), ('T', 'Dale School')"_s,
    u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
    "('y1', 'S', '2025/26', '2025-09-01', 1), ('y0', 'S', '2024/25', '2024-09-02', 0)"_s,
    u"INSERT INTO term (id, school_id, academic_year_id, name, sequence) VALUES ('t1', 'S', 'y1', 'Term 1', 1), "
    "('t2', 'S', 'y1', 'Term 2', 2)"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), ('L2', 'S', 'Form 2', 2), "
    "('LT', 'T', 'Year 7', 1)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1a', 'S', 'L1', '1A'), ('c1b', 'S', 'L1', '1B'), "
    "('c2a', 'S', 'L2', '2A'), ('ct', 'T', 'LT', '7A'), ('cx', 'S', 'gone', 'Lost')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
    "('p1', 'S', 'Ada', 'Abe', 'enrolled', 'c1a'), ('p2', 'S', 'Ben', 'Bello', 'enrolled', 'c1a'), "
    "('p3', 'S', 'Cy', 'Chi', 'withdrawn', 'c1b')"_s,
    u"INSERT INTO fee_structure (id, school_id, academic_year_id, level_id, name, amount, is_published) VALUES "
    "('fw', 'S', 'y1', NULL, 'Tuition', 50000, 1), ('f1', 'S', 'y1', 'L1', 'Lab', 25000, 1), "
    "('fo', 'S', 'y0', NULL, 'Trip', 10000, NULL)"_s,
    u"INSERT INTO fee_target (id, fee_structure_id, sub_class_id) VALUES ('to', 'fo', 'c2a')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa')"_s,
};

// Gives one line per class chip, such as "1A: pays 75000", in the order in which the chips sit in
// the page's object tree, so the tests check the sorting as well. The name selects which label
// follows the class name, and each chip must contain that label.
QStringList chipLines(QWidget* page, const QString& name)
{
    QStringList lines;
    for (auto* chip : page->findChildren<QPushButton*>(u"feeSetupClass"_s)) {
        lines << chip->findChild<QLabel*>(u"feeSetupClassName"_s)->text() + u": "_s
                + chip->findChild<QLabel*>(name)->text();
    }
    return lines;
}

// Finds the card by the level's displayed name, not its id, and returns the button inside it. The
// result is null for a level that is not shown, and the callers click it unchecked.
QPushButton* levelToggle(QWidget* page, const QString& level)
{
    for (auto* card : page->findChildren<QFrame*>(u"feeSetupLevel"_s)) {
        if (card->property("level").toString() == level)
            return card->findChild<QPushButton*>(u"feeSetupLevelToggle"_s);
    }
    return nullptr;
}

// Looks the chip up by class id on each call, so a test does not hold on to a button across a
// reload. Null means that the class has no chip.
QPushButton* chip(QWidget* page, const QString& classId)
{
    for (auto* button : page->findChildren<QPushButton*>(u"feeSetupClass"_s)) {
        if (button->property("classId").toString() == classId)
            return button;
    }
    return nullptr;
}

} // namespace

// Each test gets a fresh database filled from kSchool, then calls show() to build the scope, the
// window and the page for one school. The tests act through clicks and keys and check both the
// page and the rows left in the database.
class TestFeeSetupPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    // Takes things down in the reverse order of their creation. The window owns the page, so the
    // raw pointer is cleared first; the window then goes before the scope attached to it, and the
    // database goes last.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    // A class pays the sum of the fees that reach it. 1A and 1B have the school-wide 50000 and
    // Form 1's 25000, which makes 75000. 2A has the 50000 and the 10000 aimed at it, which makes
    // 60000, although that fee belongs to last year and its published flag is null.
    void eachClassShowsWhatItPays()
    {
        show(u"S"_s, 1280);
        QCOMPARE(m_page->findChild<QLabel*>(u"feeSetupTitle"_s)->text(), u"Set class fees"_s);
        // By level name, then class name; a class whose level is missing is not listed.
        QCOMPARE(chipLines(m_page, u"feeSetupClassCharged"_s),
            (QStringList {u"1A: pays 75000"_s, u"1B: pays 75000"_s, u"2A: pays 60000"_s}));
        // Leaves only Form 1's 25000. The target row of the deleted trip fee stays behind, and 2A
        // must still show that nothing is set.
        seed({u"DELETE FROM fee_structure WHERE id IN ('fw', 'fo')"_s});
        runLoad();
        QTRY_COMPARE(chipLines(m_page, u"feeSetupClassCharged"_s),
            (QStringList {u"1A: pays 25000"_s, u"1B: pays 25000"_s, u"2A: nothing set"_s}));
        // The tone property marks a class without a fee as something that needs attention.
        QCOMPARE(chip(m_page, u"c2a"_s)->findChild<QLabel*>(u"feeSetupClassCharged"_s)->property("tone"), u"error"_s);
    }

    void aLevelIsPickedWholeOrClassByClass()
    {
        show(u"S"_s, 1280);
        auto* set = m_page->findChild<QPushButton*>(u"feeSetupSetButton"_s);
        QCOMPARE(set->text(), u"Set fee for 0 selected"_s);
        QVERIFY(!set->isEnabled());
        // One click on the toggle picks both classes of the level, and its caption then offers the
        // opposite action. The caption of the other level must not change.
        QTest::mouseClick(levelToggle(m_page, u"Form 1"_s), Qt::LeftButton);
        QCOMPARE(m_page->selection(), (QStringList {u"c1a"_s, u"c1b"_s}));
        QCOMPARE(levelToggle(m_page, u"Form 1"_s)->text(), u"Clear"_s);
        QCOMPARE(levelToggle(m_page, u"Form 2"_s)->text(), u"Select all"_s);
        QTest::mouseClick(chip(m_page, u"c2a"_s), Qt::LeftButton);
        // Looked up again after the clicks, so the check does not depend on the page having kept
        // the same button.
        set = m_page->findChild<QPushButton*>(u"feeSetupSetButton"_s);
        QCOMPARE(set->text(), u"Set fee for 3 selected"_s);
        QVERIFY(set->isEnabled());
        // Several classes are summarised by their number, a single one by its level and class
        // name, as the check further down shows.
        QCOMPARE(m_page->summary(m_page->selection()), u"3 classes"_s);
        // Clearing a level leaves the other's classes picked.
        QTest::mouseClick(levelToggle(m_page, u"Form 1"_s), Qt::LeftButton);
        QCOMPARE(m_page->selection(), QStringList {u"c2a"_s});
        QCOMPARE(m_page->summary(m_page->selection()), u"Form 2 2A"_s);
        QTest::mouseClick(chip(m_page, u"c2a"_s), Qt::LeftButton);
        QVERIFY(m_page->selection().isEmpty());
    }

    // The two classes of Form 1 go from 75000 to 100000 with the new 25000. The class of school T
    // had no fee and ends at 25000.
    void aSavedFeeChargesTheClasses_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("chipAfter");
        QTest::newRow("pupils charged") << u"S"_s << u"c1a"_s << u"Fee for Form 1 1A"_s
                                        << u"Fee set. 2 students now owe it for Form 1 1A."_s << u"pays 100000"_s;
        // The only pupil of 1B is withdrawn, so nobody is charged, yet the fee is saved and the
        // chip rises all the same.
        QTest::newRow("nobody enrolled")
            << u"S"_s << u"c1b"_s << u"Fee for Form 1 1B"_s
            << u"Fee set for Form 1 1B, but no enrolled students are in those classes yet."_s << u"pays 100000"_s;
        QTest::newRow("no current year")
            << u"T"_s << u"ct"_s << u"Fee for Year 7 7A"_s
            << u"Fee saved, but nobody was charged: this school has no current academic year. Set one in Settings "
               "first."_s
            << u"pays 25000"_s;
    }
    void aSavedFeeChargesTheClasses()
    {
        QFETCH(QString, school);
        QFETCH(QString, classId);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, chipAfter);
        show(school, 1280);
        QTest::mouseClick(chip(m_page, classId), Qt::LeftButton);
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"feeSetupSetButton"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(sheet->findChild<QLabel*>() != nullptr);
        QVERIFY(sheetTitle(sheet) == title);
        auto* amount = m_window->findChild<QLineEdit*>(u"feeSetupAmount"_s);
        // The amount field must take the focus by itself once the sheet is open; polling allows
        // for the focus arriving later.
        QTRY_VERIFY(amount->hasFocus());
        QTest::keyClicks(amount, u"25000"_s);
        auto* name = m_window->findChild<QLineEdit*>(u"feeSetupName"_s);
        QCOMPARE(name->text(), u"School fees"_s);
        // The name is emptied on purpose: the row read at the end must still be called "School
        // fees", so a blank name falls back to the suggested one.
        name->clear();
        press(m_window.get(), u"feeSetupSave"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_page), message);
        // The order of the conditions matters. The chip is looked up only once loading is over,
        // because chip() may return null while the page is being refilled and its result is used
        // at once.
        QTRY_VERIFY(m_page->selection().isEmpty() && !m_page->loading()
            && chip(m_page, classId)->findChild<QLabel*>(u"feeSetupClassCharged"_s)->text() == chipAfter);
        // Goes through fee_target to pick out the new fee, since the seeded fees that reach these
        // classes have no target row. COALESCE is needed because joining text with a NULL year
        // would make the whole result NULL; "-" therefore stands for the school without a year.
        QCOMPARE(
            value(u"SELECT name || '|' || amount || '|' || COALESCE(academic_year_id, '-') FROM fee_structure "
                  "WHERE id IN (SELECT fee_structure_id FROM fee_target WHERE sub_class_id = '%1')"_s.arg(classId)),
            u"School fees|25000.0|%1"_s.arg(school == u"S"_s ? u"y1"_s : u"-"_s));
    }

    void anAmountOfNothingSetsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        // Each text becomes a row of its own. "12,5" must be refused as a whole, not read as 12 or
        // 125.
        for (const char* typed : {"0", "", "-5", "abc", "12,5"})
            QTest::addRow("save '%s'", typed) << QString::fromLatin1(typed) << u"feeSetupSave"_s;
        // The amount is valid here, so only the button keeps the fee from being saved.
        QTest::newRow("cancel") << u"25000"_s << u"feeSetupCancel"_s;
    }
    void anAmountOfNothingSetsNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        show(u"S"_s, 1280);
        QTest::mouseClick(chip(m_page, u"c1a"_s), Qt::LeftButton);
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"feeSetupSetButton"_s), Qt::LeftButton);
        openSheet(m_window.get());
        QTest::keyClicks(m_window->findChild<QLineEdit*>(u"feeSetupAmount"_s), typed);
        press(m_window.get(), button);
        // The sheet closes even when the amount was refused. What shows that nothing happened is
        // the rest: still the three seeded fees, the class still picked and no message on the
        // page.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(value(u"SELECT COUNT(*) FROM fee_structure"_s), u"3"_s);
        QCOMPARE(m_page->selection(), QStringList {u"c1a"_s});
        QVERIFY(widgets::transientMessageIn(m_page).isEmpty());
    }

    void theHoldSheetLiftsAndRestores()
    {
        show(u"S"_s, 1280);
        finance::FeeHoldOutcome outcome;
        bool done = false;
        // Starts the sheet without waiting for it. The coroutine writes to outcome and done by
        // reference, so each opening is followed by a wait for done before the test moves on.
        const auto open = [&] {
            // Reset on each opening, or the second wait would succeed at once on the result of the
            // first sheet.
            done = false;
            async::run(
                [&]() -> QCoro::Task<> {
                    auto sheet
                        = finance::showFeeExemptionSheet(m_window.get(), u"P-me"_s, u"S"_s, u"p1"_s, u"Ada Abe"_s);
                    outcome = co_await std::move(sheet);
                    done = true;
                },
                u"test"_s);
        };
        open();
        openSheet(m_window.get());
        // Without a reason the sheet stays and asks for one, until one is typed.
        press(m_window.get(), u"exemption_submit"_s);
        auto* error = m_window->findChild<QLabel*>(u"exemption_reason_error"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Please say why. This is recorded and the family can read it."_s);
        auto* why = m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s);
        QTest::keyClicks(why, u"Scholarship"_s);
        // Checked without polling: the first typed text must hide the error at once, not at the
        // next submit.
        QVERIFY(!error->isVisible());
        press(m_window.get(), u"exemption_submit"_s);
        QTRY_VERIFY(done);
        QVERIFY(outcome.kind == finance::FeeHoldOutcome::Kind::lifted);
        // A null term reads as "year" here: with nothing else chosen, the hold is lifted for the
        // whole current year y1. granted_by is the person id passed when the sheet was opened.
        QCOMPARE(value(u"SELECT reason || '|' || academic_year_id || '|' || COALESCE(term_id, 'year') || '|' || "
                       "granted_by FROM student_fee_exemption"_s),
            u"Scholarship|y1|year|P-me"_s);
        // Restored with an empty reason.
        open();
        openSheet(m_window.get());
        // The button is waited for because it belongs to a pupil whose hold is already lifted,
        // which the sheet learns from the database.
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"exemption_restore"_s));
        press(m_window.get(), u"exemption_restore"_s);
        QTRY_VERIFY(done);
        QVERIFY(outcome.kind == finance::FeeHoldOutcome::Kind::restored);
        // Restoring keeps the exemption row and marks it as revoked. The empty reason is stored as
        // "restored by the school", and the final 1 says that the time of revoking is set.
        QCOMPARE(value(u"SELECT revoked_reason || '|' || revoked_by || '|' || (revoked_at IS NOT NULL) "
                       "FROM student_fee_exemption"_s),
            u"restored by the school|P-me|1"_s);
        // A school without a current year only says so.
        done = false;
        // Same call for school T, which has no academic year at all. Dismissing the sheet must
        // report that nothing was done.
        async::run(
            [&]() -> QCoro::Task<> {
                auto sheet = finance::showFeeExemptionSheet(m_window.get(), u"P-me"_s, u"T"_s, u"p1"_s, u"Ada Abe"_s);
                outcome = co_await std::move(sheet);
                done = true;
            },
            u"test"_s);
        openSheet(m_window.get())->dismiss();
        QTRY_VERIFY(done);
        QVERIFY(outcome.kind == finance::FeeHoldOutcome::Kind::nothing);
        // The one row is the revoked exemption from before, so the last sheet added none.
        QCOMPARE(value(u"SELECT COUNT(*) FROM student_fee_exemption"_s), u"1"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The language and the theme are set before show(), so the page is built with them, and
        // both objects stay in scope until the row ends.
        const Language language(french);
        const testing::RowTheme theme;
        // Without last year's trip fee, 2A shows the school-wide 50000 alone.
        seed({u"DELETE FROM fee_structure WHERE id = 'fo'"_s});
        show(u"S"_s, width);
        QTest::mouseClick(levelToggle(m_page, u"Form 1"_s), Qt::LeftButton);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QImage page = testing::grabWidget(m_window.get());
        // A blank or barely painted window would have only a few colours, so this catches an empty
        // picture before it is kept.
        QVERIFY(testing::distinctColours(page) > 8);
        QVERIFY(!testing::keepScreenshot(page, u"fee_setup"_s, tag).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"fee setup page"_s);
        // Below a width of 600 the action sits in a sticky button with another name. Visibility is
        // checked too, since finding a button does not prove that this layout shows it.
        auto* set = width < 600 ? m_page->findChild<QPushButton*>(u"feeSetupSetStickyButton"_s)
                                : m_page->findChild<QPushButton*>(u"feeSetupSetButton"_s);
        QVERIFY(set && set->isVisible() && set->isEnabled());
        QTest::mouseClick(set, Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // The sheet has to stop moving before the picture is taken, or the image would catch it
        // halfway through its opening.
        QVERIFY(testing::cameToRest(m_window.get()));
        QVERIFY(
            !testing::keepScreenshot(testing::grabWidget(m_window.get()), u"fee_setup"_s, tag + u"-sheet"_s).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(sheet->window(), u"fee setup sheet"_s);
        sheet->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

private:
    // Returns only when the page has finished loading, so the tests can look for chips straight
    // away. The scope is attached to the window before the page is created inside it, so it is
    // already in place when the page's constructor runs.
    void show(const QString& school, int width)
    {
        m_scope = scopeFor({u"principal"_s});
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Owned by its parent window; m_page only points to it and is valid until the window is
        // reset.
        m_page = new finance::FeeSetupPage(school, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(!m_page->loading());
    }
    void runLoad() { async::runTask(m_page->load()); }
    // Recognises the title by its English beginning, so it serves only tests that run in English.
    // Without a match it returns an empty string, which fails the caller's comparison.
    static QString sheetTitle(widgets::AppSheet* sheet)
    {
        for (auto* label : sheet->findChildren<QLabel*>()) {
            if (label->text().startsWith(u"Fee for"_s))
                return label->text();
        }
        return {};
    }

    // Members are destroyed in reverse order, so this order gives the same sequence as cleanup():
    // window, scope, database.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    finance::FeeSetupPage* m_page = nullptr;
};

QTEST_MAIN(TestFeeSetupPage)
#include "test_fee_setup_page.moc"

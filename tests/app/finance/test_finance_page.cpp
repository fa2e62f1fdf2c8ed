// The finance page in a window: what each role is offered, the record-payment dialog (the exact balance suggested
// and recorded, amounts that record nothing, the settled charges told), the held-results cards' amounts and texts,
// the narrow balances list's groups and banner, the fee status label, the page as it shows in both languages,
// both widths and both themes, and the dialog switched to the other language while open.
#include "app/classes/classes_fixture.h"

#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/snack_bar.h"
#include "features/finance/domain/amount_text.h"
#include "features/finance/presentation/balances_mobile.h"
#include "features/finance/presentation/fee_status_chip.h"
#include "features/finance/presentation/finance_cards.h"
#include "features/finance/presentation/finance_page.h"
#include "features/finance/presentation/held_results_cards.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

// School S in its current year: Ada owes 1,234.56 over two terms' charges, Ben owes nothing; a published fee for
// everyone and an unpublished one for Form 1.
const QStringList kSchool {
    u"INSERT INTO school (id, name) VALUES ('S', 'Hill School')"_s,
    u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
    "('y1', 'S', '2025/26', '2025-09-01', 1)"_s,
    u"INSERT INTO term (id, school_id, academic_year_id, name, sequence) VALUES ('t1', 'S', 'y1', 'Term 1', 1), "
    "('t2', 'S', 'y1', 'Term 2', 2)"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1a', 'S', 'L1', '1A')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id, student_code) VALUES "
    "('p1', 'S', 'Ada', 'Abe', 'enrolled', 'c1a', 'K7QDMX-STU-0001'), "
    "('p2', 'S', 'Ben', 'Bello', 'enrolled', 'c1a', NULL)"_s,
    u"INSERT INTO fee_structure (id, school_id, academic_year_id, level_id, name, amount, is_published) VALUES "
    "('fw', 'S', 'y1', NULL, 'Tuition', 1000, 1), ('f1', 'S', 'y1', 'L1', 'Lab', 250, 0)"_s,
    u"INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, term_id, amount) "
    "VALUES ('ch1', 'S', 'p1', 'fw', 'y1', 't1', '1000.00'), ('ch2', 'S', 'p1', 'fw', 'y1', 't2', '234.56')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa')"_s,
};

// Builds a balance from amounts in hundredths, so 3000 stands for 30.00. The name fills the id
// field as well, which is enough as long as a test gives each pupil a different name.
finance::StudentBalance balanceOf(const QString& name, qint64 due, qint64 paid = 0)
{
    return {name, name, std::nullopt, {due, paid, true}};
}

// Keeps the order of the list, so comparing its result checks how a group is sorted as well as who
// is in it.
QStringList names(const QList<finance::StudentBalance>& balances)
{
    QStringList list;
    for (const auto& balance : balances)
        list << balance.name;
    return list;
}

} // namespace

// Qt Test runs init() before each data row and cleanup() after it, so a row starts from a freshly
// seeded database and nothing stored by one row reaches the next. A page test calls show(), opens
// the payment dialog with balances()->pay(ada()), finds buttons and labels by object name, and
// then checks both the tables and what the window tells the user. Renaming an object in the page
// therefore breaks these lookups.
class TestFinancePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    void init()
    {
        // The database must exist before seed() runs; tests that need other charges or term dates
        // call seed() again before they show the page.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // Teardown goes from the user to the used: the window deletes the page it owns, and only
        // then go the scope attached to that window and the database underneath. m_page is cleared
        // first because it would dangle once the window is gone.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void amountsAreWrittenAndRead_data()
    {
        QTest::addColumn<QString>("typed");
        // The parser returns an optional, and value_or(-1) turns "no amount" into -1. Zero is
        // expected as -1 too, so a typed 0 counts as no amount and is not read as an amount of 0.
        QTest::addColumn<qint64>("minor"); // -1: nothing
        QTest::newRow("grouped with cents") << u"1,234.56"_s << qint64(123456);
        // The French form groups with a narrow no-break space (U+202F) and uses the comma for
        // decimals, so the same text without knowledge of the language still gives 123456.
        QTest::newRow("french") << u"1\u202F234,56"_s << qint64(123456);
        // A comma is read by what follows it: one digit makes it a decimal mark, so "1,5" is 1.50
        // or 150 hundredths, while in the next row three digits make it a thousands mark, so
        // "1,500" is 1500.00 or 150000 hundredths.
        QTest::newRow("decimal comma") << u"1,5"_s << qint64(150);
        QTest::newRow("grouped thousands") << u"1,500"_s << qint64(150000);
        // Blanks around the number are ignored, and a single decimal means tenths: 15000.4 is
        // 1500040 hundredths, not 1500004.
        QTest::newRow("plain") << u" 15000.4 "_s << qint64(1500040);
        QTest::newRow("zero") << u"0"_s << qint64(-1);
        QTest::newRow("negative") << u"-5"_s << qint64(-1);
        QTest::newRow("letters") << u"abc"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        // A third decimal after a point is refused rather than rounded or dropped, so no amount is
        // recorded that differs from the one typed.
        QTest::newRow("three decimals") << u"12.345"_s << qint64(-1);
        QTest::newRow("broken groups") << u"1,23,456"_s << qint64(-1);
    }
    void amountsAreWrittenAndRead()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, minor);
        QCOMPARE(finance::parseAmountText(typed).value_or(-1), minor);
    }

    void wholeAmountsAreGroupedInEitherLanguage_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        const QChar gap(0x202F);
        QTest::newRow("zero") << qint64(0) << u"0"_s << u"0"_s;
        // Rounding has to come before grouping: 999.60 has three whole digits, but rounds to 1000,
        // which needs a separator.
        QTest::newRow("999.6 rounds up a group") << qint64(99960) << u"1,000"_s << (u"1"_s + gap + u"000"_s);
        QTest::newRow("1000") << qint64(100000) << u"1,000"_s << (u"1"_s + gap + u"000"_s);
        // The minus sign must not be counted as a digit when groups are cut. -1234 gets one
        // separator, and in the next row -123 gets none, where counting the sign would give
        // "-,123".
        QTest::newRow("-1234") << qint64(-123400) << u"-1,234"_s << (u"-1"_s + gap + u"234"_s);
        QTest::newRow("-123") << qint64(-12300) << u"-123"_s << u"-123"_s;
        // Seven digits need two separators, and .4 rounds down, so the last group stays 567.
        QTest::newRow("1234567.4") << qint64(123456740) << u"1,234,567"_s << (u"1"_s + gap + u"234"_s + gap + u"567"_s);
    }

    void wholeAmountsAreGroupedInEitherLanguage()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(finance::groupedAmountText(minor, false), english);
        // Leaving out the second argument must give the same text as passing false.
        QCOMPARE(finance::groupedAmountText(minor), english);
        QCOMPARE(finance::groupedAmountText(minor, true), french);
    }

    void heldCardsAndLabelsReadAsGiven()
    {
        // Cents are written only when there are some: 123456 hundredths keep their .56, while
        // 12500000 are exactly 125,000 and get no ".00".
        QCOMPARE(finance::exactAmountText(123456, false), u"1,234.56"_s);
        QCOMPARE(finance::exactAmountText(12500000, false), u"125,000"_s);
        // This form rounds but does not group: 1234.56 becomes 1235 with no comma. The balances
        // table shows Ada's debt in the same form, as "Owes 1235".
        QCOMPARE(finance::wholeAmountText(123456), u"1235"_s);
        QCOMPARE(finance::heldAmountText(1234567), u"12,346"_s);
        // Amounts on the held cards are rounded to whole units, so 0.99 reads as 1 and not as 0.
        QCOMPARE(finance::heldAmountText(99), u"1"_s);
        QCOMPARE(finance::heldAmountText(250000000), u"2,500,000"_s);
        // An absent period stands for a charge that belongs to no term.
        QCOMPARE(finance::heldPeriodText(std::nullopt), u"A once-a-year charge"_s);
        QCOMPARE(finance::feeStatusLabel(widgets::uiTexts(), finance::FeePaymentStatus::partPaid), u"Part paid"_s);
        // French holds from here to the end of the function, so the English comparisons have to
        // stand above this line. The texts are fetched again through uiTexts() below rather than
        // kept from before the change.
        const Language french(true);
        QCOMPARE(
            finance::feeStatusLabel(widgets::uiTexts(), finance::FeePaymentStatus::partPaid), u"Partiellement payés"_s);
        QCOMPARE(finance::heldPeriodText(std::nullopt), u"Un frais annuel"_s);
    }

    void theWithheldCardSaysWhatClearsTheHold()
    {
        // The gate is filled by hand, so the card is tested without the page or any query.
        finance::StudentFeeGate gate;
        gate.evidence = true;
        // A charge carries only its term's id. The card's title takes "Term 1" from this map, so
        // the key here has to match the charge's termId.
        gate.termNames = {{u"t1"_s, u"Term 1"_s}};
        // The due date lies years back, so the charge is past due on whatever day the test runs.
        gate.charges = {{.id = u"ch"_s,
            .studentId = u"p1"_s,
            .academicYearId = u"y1"_s,
            .termId = u"t1"_s,
            .amount = 1234567,
            .dueDate = QDate(2020, 1, 6),
            .termSequence = 1}};
        finance::ResultsWithheldCard held(gate, u"p1"_s, u"Ada Abe"_s, {});
        QCOMPARE(held.findChild<QLabel*>(u"resultsWithheldTitle"_s)->text(), u"Term 1 results are on hold"_s);
        // 1234567 hundredths are 12,345.67, shown rounded as 12,346.
        QCOMPARE(held.findChild<QLabel*>(u"resultsWithheldOutstanding"_s)->text(), u"Outstanding: 12,346"_s);
        // Nothing held: the card still offers to pay, without a period.
        finance::ResultsWithheldCard empty(finance::StudentFeeGate {}, u"p1"_s, u"Ada Abe"_s, {});
        QCOMPARE(empty.findChild<QLabel*>(u"resultsWithheldTitle"_s)->text(), u"Results are on hold"_s);
        QVERIFY(empty.findChild<QPushButton*>(u"resultsWithheldPay"_s));
    }

    void theNarrowListGroupsOwingFirst()
    {
        // Within each group the input order is the reverse of the expected one (Cy before Al, bea
        // before Abe), so a split that only kept the input order would fail. Abe has paid 900
        // against 500 due, which puts an overpaid pupil among the cleared.
        const QList<finance::StudentBalance> balances {
            balanceOf(u"Cy"_s, 3000), balanceOf(u"bea"_s, 0), balanceOf(u"Al"_s, 12000), balanceOf(u"Abe"_s, 500, 900)};
        const auto [owing, cleared] = finance::BalancesMobile::split(balances);
        QCOMPARE(names(owing), (QStringList {u"Al"_s, u"Cy"_s}));
        QCOMPARE(names(cleared), (QStringList {u"Abe"_s, u"bea"_s}));
        // Only debts are added: 3000 + 12000 = 15000. Abe's 400 overpaid is not set against what
        // others owe, which would give 14600. The banner below shows the same sum as 150.
        QCOMPARE(finance::BalancesMobile::totalOwed(balances), qint64(15000));
        QWidget window;
        window.resize(400, 800);
        // The window owns the list, so both go when the window leaves scope.
        auto* list = new finance::BalancesMobile(balances, {}, &window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(list);
        window.show();
        QCOMPARE(list->findChild<QLabel*>(u"balancesOwedTotal"_s)->text(), u"150 outstanding"_s);
        QCOMPARE(list->findChild<widgets::MobileSectionHeader*>(u"balancesOwingHeader"_s)->text(), u"Owing  (2)"_s);
        QCOMPARE(list->findChild<widgets::MobileSectionHeader*>(u"balancesClearedHeader"_s)->text(), u"Cleared  (2)"_s);
        // A search that keeps only cleared pupils shows no banner.
        QTest::keyClicks(list->findChild<QLineEdit*>(u"balancesSearch"_s), u"BE"_s);
        // "BE" matches Abe and bea whatever their case, and neither Al nor Cy, so nobody who owes
        // is left. The banner may either be removed or merely hidden, so both are accepted, and
        // the check is repeated until the search has taken effect.
        QTRY_VERIFY(!list->findChild<QLabel*>(u"balancesOwedTotal"_s)
            || !list->findChild<QLabel*>(u"balancesOwedTotal"_s)->isVisibleTo(&window));
    }

    void eachRoleIsOfferedItsOwn_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("manages");
        QTest::addColumn<bool>("heldCard");
        QTest::addColumn<QStringList>("dialog");
        // The order matters: the test collects the offered buttons in this same order and compares
        // the two lists as they stand.
        const QStringList all {u"financeRecordExempt"_s, u"financeRecordCollect"_s, u"financeRecordSubmit"_s};
        QTest::newRow("principal") << u"principal"_s << true << true << all;
        // Managing fees and handling held results are separate rights: the proprietor may add,
        // publish and delete fees, but gets neither the held-results card nor the exemption
        // button. The accountant is the opposite case.
        QTest::newRow("proprietor") << u"proprietor"_s << true << false
                                    << QStringList {u"financeRecordCollect"_s, u"financeRecordSubmit"_s};
        QTest::newRow("accountant") << u"accountant"_s << false << true << all;
        QTest::newRow("vice-principal") << u"vice_principal"_s << false << true << QStringList();
        QTest::newRow("teacher") << u"teacher"_s << false << false << QStringList();
    }
    void eachRoleIsOfferedItsOwn()
    {
        QFETCH(QString, role);
        QFETCH(bool, manages);
        QFETCH(bool, heldCard);
        QFETCH(QStringList, dialog);
        show({role}, 1280);
        // findChild gives null for a missing object, so these four checks ask whether the control
        // was created at all, not whether it is visible.
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"financeAddFee"_s)), manages);
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"financePublishFee"_s)), manages);
        QCOMPARE(bool(m_page->findChild<QToolButton*>(u"financeDeleteFee"_s)), manages);
        QCOMPARE(bool(m_page->findChild<QFrame*>(u"resultsOnHoldCard"_s)), heldCard);
        // The dialog offers what the roles allow; whoever may do nothing in it is not shown it.
        balances()->pay(ada());
        // An empty list means that the request must open no dialog, so there is no sheet to wait
        // for and the test ends here.
        if (dialog.isEmpty()) {
            // Whether to offer it is decided at once: once what the request posted has run, a sheet would show.
            testing::settle();
            QVERIFY(!m_window->findChild<widgets::AppSheet*>());
            return;
        }
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QStringList offered;
        for (const QString& name : {u"financeRecordExempt"_s, u"financeRecordCollect"_s, u"financeRecordSubmit"_s}) {
            if (sheet->window()->findChild<QPushButton*>(name))
                offered << name;
        }
        QCOMPARE(offered, dialog);
        sheet->dismiss();
        // Dismissing does not remove the sheet at once, so the test waits until the object is
        // gone.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

    void theExactBalanceIsSuggestedAndRecorded()
    {
        show({u"accountant"_s}, 1280);
        // Waits for the table to have loaded. It shows the debt rounded to 1235, while the dialog
        // below must suggest the exact 1,234.56: recording the rounded figure would overpay by
        // 0.44.
        QTRY_COMPARE(adaBalance(), u"Owes 1235"_s);
        balances()->pay(ada());
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QCOMPARE(sheet->window()->findChild<QLabel*>(u"financeAmountDueValue"_s)->text(), u"1,234.56"_s);
        press(m_window.get(), u"financeRecordSubmit"_s);
        // The inner SELECT is a scalar subquery, so the statement yields one row holding NULL
        // while no payment exists. That lets it be polled until the write has happened.
        QTRY_COMPARE(value(u"SELECT (SELECT amount || '|' || method FROM payment)"_s), u"1234.56|cash"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Payment recorded. It settled 2 charges."_s);
        // One payment is spread over both of Ada's charges, 1000.00 and 234.56, with one
        // allocation row for each.
        QCOMPARE(value(u"SELECT COUNT(*) FROM payment_allocation"_s), u"2"_s);
        QCOMPARE(value(u"SELECT recorded_by FROM payment"_s), u"P-me"_s);
        // The table must pick up the payment by itself; the test does not reload the page.
        QTRY_COMPARE(adaBalance(), u"Cleared"_s);
    }

    // A payment and an exemption asked for while the signed-in person is still loading wait for the person and
    // name them as who acted; nothing is written in nobody's name meanwhile.
    void writesAskedBeforeThePersonLoadedNameThem()
    {
        const PersonSlot person = loadingPerson();
        // The scope is built here instead of through show(), because the signed-in person has to
        // come from a slot that this test fills later.
        m_scope = scopeWith({u"principal"_s}, personFrom(person));
        showPage(1280);
        balances()->pay(ada());
        openSheet(m_window.get());
        press(m_window.get(), u"financeRecordSubmit"_s);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        // The sheet has already closed, so the payment has been accepted but not written. Letting
        // the pending work run first makes the count of 0 mean that the write is waiting, not that
        // the test looked too early.
        testing::settle();
        QCOMPARE(value(u"SELECT COUNT(*) FROM payment"_s), u"0"_s);
        // Giving the slot a value is what releases the waiting payment, which must then carry this
        // person in both the payment row and the audit log.
        person.set(*m_scope, state::AsyncValue<std::optional<QString>>::data(u"P-me"_s));
        QTRY_COMPARE(value(u"SELECT (SELECT recorded_by FROM payment)"_s), u"P-me"_s);
        QCOMPARE(value(u"SELECT actor_person_id FROM audit_log WHERE entity = 'payment'"_s), u"P-me"_s);
        QTRY_COMPARE(adaBalance(), u"Cleared"_s);

        balances()->pay(ada());
        openSheet(m_window.get());
        press(m_window.get(), u"financeRecordExempt"_s);
        QTRY_VERIFY(m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s));
        QTest::keyClicks(m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s), u"Hardship"_s);
        press(m_window.get(), u"exemption_submit"_s);
        QTRY_COMPARE(value(u"SELECT (SELECT granted_by FROM student_fee_exemption)"_s), u"P-me"_s);
    }

    // A hold is lifted only for a period that holds the pupil. A once-a-year charge is not lifted by "Term 1": the
    // sheet stays open, says the results are held for the whole year, and stores nothing; the whole year then
    // lifts it. Lifting one of two held terms is stored and says that the other still holds the results.
    void aHoldIsLiftedForThePeriodThatHoldsIt_data()
    {
        QTest::addColumn<QStringList>("charges");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("refused"); // what the sheet says of the first period; empty: lifted
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("stored");
        // The first charge loses its term and the second is deleted, so the only thing holding Ada
        // is a charge for the whole year. After the refusal, "The whole year" is chosen and stored
        // with a null term_id, which the final query reads as "year".
        QTest::newRow("a once-a-year charge, Term 1")
            << QStringList {u"UPDATE student_fee_charge SET term_id = NULL WHERE id = 'ch1'"_s,
                   u"DELETE FROM student_fee_charge WHERE id = 'ch2'"_s}
            << u"Term 1"_s
            << u"These results are held for the whole year, not for Term 1. Choose the whole year to lift the hold."_s
            << u"The whole year"_s << u"The hold is lifted. The family can see those results now."_s << u"y1|year"_s;
        // Both charges stay in their terms, so lifting Term 1 leaves Term 2 holding. The empty
        // refusal text sends the test straight to the stored result.
        QTest::newRow("two terms held, Term 1")
            << QStringList {u"UPDATE term SET ends_on = '2025-12-19' WHERE id = 't1'"_s,
                   u"UPDATE term SET ends_on = '2026-04-03' WHERE id = 't2'"_s}
            << u"Term 1"_s << QString() << QString()
            << u"The hold for Term 1 is lifted, but these results stay held for Term 2."_s << u"y1|t1"_s;
        // The charge now belongs to a year that is not the current one, so even the whole year is
        // refused. With no second period to try, the test cancels the sheet and returns, and the
        // last two columns are not read.
        QTest::newRow("an earlier year's charge")
            << QStringList {u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
                            "('y0', 'S', '2024/25', '2024-09-02', 0)"_s,
                   u"UPDATE student_fee_charge SET academic_year_id = 'y0', term_id = NULL WHERE id = 'ch1'"_s,
                   u"DELETE FROM student_fee_charge WHERE id = 'ch2'"_s}
            << u"The whole year"_s
            << u"These results are held for the fees of an earlier year: a hold is lifted here for the current year "
               "only."_s
            << QString() << QString() << QString();
    }
    void aHoldIsLiftedForThePeriodThatHoldsIt()
    {
        QFETCH(QStringList, charges);
        QFETCH(QString, first);
        QFETCH(QString, refused);
        QFETCH(QString, then);
        QFETCH(QString, told);
        QFETCH(QString, stored);
        // The charges are changed before the page is shown, so its first load already sees them.
        seed(charges);
        show({u"accountant"_s}, 1280);
        balances()->pay(ada());
        openSheet(m_window.get());
        press(m_window.get(), u"financeRecordExempt"_s);
        QPlainTextEdit* why = nullptr;
        // The assignment sits inside the polled condition, so the lookup is repeated until the
        // sheet has built its reason field, and the pointer found is then used below.
        QTRY_VERIFY((why = m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s)) != nullptr);
        QTest::keyClicks(why, u"Scholarship"_s);
        choosePeriod(first);
        press(m_window.get(), u"exemption_submit"_s);
        if (!refused.isEmpty()) {
            auto* error = m_window->findChild<QLabel*>(u"exemption_period_error"_s);
            QTRY_VERIFY(error && error->isVisible());
            QCOMPARE(error->text(), refused);
            // The reason field still being there shows that the refusal left the sheet open.
            QVERIFY(m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s));
            QCOMPARE(value(u"SELECT COUNT(*) FROM student_fee_exemption"_s), u"0"_s);
            // Legibility is measured only once the sheet has stopped moving, since a half-finished
            // animation would give other positions and colours.
            QVERIFY(testing::cameToRest(error->window()));
            QUILLORA_VERIFY_LEGIBLE(error->window(), u"hold sheet refusing a period"_s);
            if (then.isEmpty()) {
                press(m_window.get(), u"exemption_cancel"_s);
                QTRY_VERIFY(!m_window->findChild<QPlainTextEdit*>(u"exemption_reason"_s));
                QCOMPARE(value(u"SELECT COUNT(*) FROM student_fee_exemption"_s), u"0"_s);
                return;
            }
            choosePeriod(then);
            // Picking another period must take the old refusal away at once, before anything is
            // submitted again.
            QVERIFY(!error->isVisible());
            press(m_window.get(), u"exemption_submit"_s);
        }
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), told);
        QCOMPARE(
            value(u"SELECT academic_year_id || '|' || COALESCE(term_id, 'year') FROM student_fee_exemption"_s), stored);
    }

    // Deleting a fee says what goes with it: its charges nobody has paid are cancelled, recorded payments kept.
    void deletingAFeeSaysUnpaidChargesAreCancelled()
    {
        show({u"principal"_s}, 1280);
        QToolButton* remove = nullptr;
        QTRY_VERIFY((remove = m_page->findChild<QToolButton*>(u"financeDeleteFee"_s)) != nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QCOMPARE(sheet->findChild<QLabel*>(u"financeDeleteFeeBody"_s)->text(),
            u"Payments already recorded are kept. Charges nobody has paid are cancelled."_s);
        press(m_window.get(), u"financeDeleteConfirm"_s);
        // The school starts with two fees, so one left means that exactly one was deleted.
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM fee_structure"_s), u"1"_s);
        // Both seeded charges belong to Tuition, so a count of 0 also proves which fee was
        // deleted: removing Lab would have left two live charges. A charge counts as live when
        // voided_at is either null or empty.
        QCOMPARE(value(u"SELECT COUNT(*) FROM student_fee_charge WHERE voided_at IS NULL OR voided_at = ''"_s), u"0"_s);
    }

    // A payment recorded low on the page leaves the page where it was: the balances where the clerk had them, even
    // when the pupil leaves the held results above them, and their table searched as it was.
    void aPaymentLeavesThePageWhereItWas_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("nothing held") << false;
        QTest::newRow("the pupil held, then cleared") << true;
    }
    void aPaymentLeavesThePageWhereItWas()
    {
        QFETCH(bool, held);
        // With end dates on both terms Ada appears among the held results, and paying takes her
        // out of them. The content above the balances then gets shorter, which is what could make
        // the page jump.
        if (held)
            seed({u"UPDATE term SET ends_on = '2025-12-19' WHERE id = 't1'"_s,
                u"UPDATE term SET ends_on = '2026-04-03' WHERE id = 't2'"_s});
        show({u"principal"_s}, 1280);
        // A low window makes the page taller than its view, so that there is something to scroll.
        m_window->resize(1280, 560);
        QScrollArea* scroll = m_page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto* table = m_page->findChild<QWidget*>(u"financeBalancesTable"_s);
        QVERIFY(table);
        auto* search = table->findChild<QLineEdit*>();
        QVERIFY(search);
        QTest::keyClicks(search, u"Ada"_s);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Stopping 40 pixels short of the end avoids a position that the scroll bar's own limit
        // would hold in place.
        bar->setValue(bar->maximum() - 40);
        testing::settle();
        QVERIFY(bar->value() > 0);
        // Measures where the balances card stands in the visible area, not the scroll bar's value.
        // When content above it shrinks, the bar has to move for the card to stay put, so
        // comparing bar values would test the wrong thing.
        const auto shownAt = [&] { return balances()->mapTo(scroll->viewport(), QPoint()).y(); };
        const int before = shownAt();
        balances()->pay(ada());
        openSheet(m_window.get());
        press(m_window.get(), u"financeRecordSubmit"_s);
        QTRY_COMPARE(adaBalance(), u"Cleared"_s);
        testing::settle();
        QTRY_COMPARE(shownAt(), before);
        // The table and its search field are looked up again, because the pointers from before the
        // payment may no longer be the widgets on show.
        QCOMPARE(m_page->findChild<QWidget*>(u"financeBalancesTable"_s)->findChild<QLineEdit*>()->text(), u"Ada"_s);
    }

    // The language changed while the record-payment dialog is open: the payment is told in the new language (the
    // catalogue of before, gone, is never read).
    void aPaymentAfterALanguageSwitchIsToldInTheNewLanguage()
    {
        show({u"accountant"_s}, 1280);
        balances()->pay(ada());
        openSheet(m_window.get());
        {
            // The dialog was opened before this line and is submitted after it, so it lives
            // through the switch. The message is checked inside the block because French ends with
            // it.
            const Language french(true);
            press(m_window.get(), u"financeRecordSubmit"_s);
            QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Paiement enregistré. Il a soldé 2 frais."_s);
        }
        // The stored amount keeps its decimal point and has no grouping, whatever language the
        // dialog showed it in.
        QCOMPARE(value(u"SELECT amount FROM payment"_s), u"1234.56"_s);
    }

    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: nothing recorded
        QTest::newRow("zero") << u"0"_s << QString();
        QTest::newRow("negative") << u"-5"_s << QString();
        QTest::newRow("letters") << u"abc"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("decimal comma") << u"1,5"_s << u"1.5"_s;
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        show({u"principal"_s}, 1280);
        balances()->pay(ada());
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // The amount field stays hidden behind the suggested balance until this button is clicked.
        QTest::mouseClick(sheet->window()->findChild<QPushButton*>(u"financeChangeAmount"_s), Qt::LeftButton);
        auto* amount = sheet->window()->findChild<QLineEdit*>(u"financeRecordAmount"_s);
        QTRY_VERIFY(amount->isVisible());
        // The field starts with the suggested balance, so it is cleared before typing. In the
        // "empty" row nothing is typed afterwards, and the amount really is blank.
        amount->clear();
        QTest::keyClicks(amount, typed);
        press(m_window.get(), u"financeRecordSubmit"_s);
        if (stored.isEmpty()) {
            // An amount that cannot be recorded keeps the sheet open and says why; nothing is stored.
            testing::settle();
            QVERIFY(m_window->findChild<widgets::AppSheet*>());
            auto* error = sheet->window()->findChild<QLabel*>(u"financeRecordAmountError"_s);
            QVERIFY(error && error->isVisible());
            QCOMPARE(error->text(), u"Enter a valid amount"_s);
            QCOMPARE(value(u"SELECT COUNT(*) FROM payment"_s), u"0"_s);
        } else {
            QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
            QTRY_COMPARE(value(u"SELECT (SELECT amount FROM payment)"_s), stored);
            // 1.50 covers neither charge in full, so the number in the message counts the charges
            // the payment went towards, not the ones it paid off.
            QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Payment recorded. It settled 1 charge."_s);
        }
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are set before the page is built, and both last until the end of the
        // function, so the dialog opened later shares them.
        const Language language(french);
        const testing::RowTheme theme;
        show({u"principal"_s}, width);
        QTRY_VERIFY(balances()->body() && !qobject_cast<QProgressBar*>(balances()->body()));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Moves the pointer into a corner so that no control is drawn in its hover state.
        QTest::mouseMove(m_window.get(), QPoint(1, 1));
        QTRY_VERIFY(hintsSettled());
        const QImage page = testing::grabWidget(m_window.get());
        // A blank or unpainted window has only a few colours, so this catches an empty picture
        // before it is kept.
        QVERIFY(testing::distinctColours(page) > 8);
        QVERIFY(!testing::keepScreenshot(page, u"finance"_s, tag).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"finance page"_s);
        balances()->pay(ada());
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(testing::cameToRest(m_window.get()));
        QVERIFY(
            !testing::keepScreenshot(testing::grabWidget(sheet->window()), u"finance"_s, tag + u"-record"_s).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(sheet->window(), u"record payment dialog"_s);
        sheet->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

    // The record-payment dialog opened in the other language, then switched to the row's while open, shows what
    // the dialog opened in the row's language shows: its title, the balance and the amount it suggests in that
    // language's figures; and stays legible.
    void theRecordDialogFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theRecordDialogFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        // Wrapped in an optional so that the first language can be ended in the middle of the
        // test: before.reset() runs before the row's own language starts, and the two never
        // overlap.
        std::optional<Language> before(std::in_place, !french);
        show({u"principal"_s}, width);
        balances()->pay(ada());
        widgets::AppSheet* switched = openSheet(m_window.get());
        QVERIFY(testing::cameToRest(m_window.get()));
        before.reset();
        const Language after(french);
        QVERIFY(testing::cameToRest(m_window.get()));
        const QString title = french ? u"Enregistrer un paiement - Ada Abe"_s : u"Record payment - Ada Abe"_s;
        const QString due = french ? u"1\u202f234,56"_s : u"1,234.56"_s;
        QUILLORA_VERIFY_LEGIBLE(switched->window(), u"record payment dialog after a language switch"_s);
        QCOMPARE(switched->findChild<QLabel*>(u"appSheetTitle"_s)->text(), title);
        QCOMPARE(switched->findChild<QLabel*>(u"financeAmountDueValue"_s)->text(), due);
        // The texts are collected before the amount field is opened by the click below. The dialog
        // built later is read in that same state, and otherwise the two lists would differ by the
        // field.
        const QStringList switchedTexts = testing::shownTextList(switched->window());
        QTest::mouseClick(switched->findChild<QPushButton*>(u"financeChangeAmount"_s), Qt::LeftButton);
        // The suggested amount is rewritten too, not only the labels: in a French row the field
        // must read 1 234,56, although the dialog was opened in English.
        QCOMPARE(switched->findChild<QLineEdit*>(u"financeRecordAmount"_s)->text(), due);
        switched->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        // This second dialog is built entirely in the row's language and serves as the reference
        // for the switched one.
        balances()->pay(ada());
        widgets::AppSheet* built = openSheet(m_window.get());
        QVERIFY(testing::cameToRest(m_window.get()));
        QCOMPARE(switchedTexts, testing::shownTextList(built->window()));
        built->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

private:
    void show(const QStringList& roles, int width)
    {
        m_scope = scopeFor(roles);
        showPage(width);
    }
    // The page in a window of `width`, under the scope set.
    void showPage(int width)
    {
        m_window = std::make_unique<QWidget>();
        // The scope is attached to the window before the page is created inside it, so the page
        // can reach its data while it is being built.
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the page's parent and deletes it; m_page only points to it.
        m_page = new finance::FinancePage({}, {}, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // While the balances load, the card's body is a progress bar. Returning only once it has
        // been replaced lets tests use the table straight away.
        QTRY_VERIFY(balances() && balances()->body() && !qobject_cast<QProgressBar*>(balances()->body()));
    }
    // Every field's hint has taken the secondary text colour, as the style gives it once the field is polished.
    bool hintsSettled() const
    {
        const QColor hint = theme::currentTheme().color(theme::ColorRole::onSurfaceVariant);
        for (auto* field : m_window->findChildren<QLineEdit*>()) {
            // Hidden fields are passed over, since Qt polishes a widget only when it is first
            // shown.
            if (field->isVisible() && field->palette().color(QPalette::PlaceholderText) != hint)
                return false;
        }
        return true;
    }
    // Looks the card up on each call instead of keeping a pointer, and gives null when the page
    // has no such card. m_page must be set first.
    finance::BalancesCard* balances() const { return m_page->findChild<finance::BalancesCard*>(); }
    // Opens the hold sheet's period picker with a click and taps the row of `period`.
    void choosePeriod(const QString& period)
    {
        auto* field = m_window->findChild<widgets::PickerFieldBox*>(u"exemption_period"_s);
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        widgets::MobileListTile* row = nullptr;
        // The rows appear some time after the click, so the search is repeated until one matches.
        // The pickerRow property tells the picker's rows from other list tiles in the window that
        // might carry the same title.
        QTRY_VERIFY(row = [&]() -> widgets::MobileListTile* {
            for (auto* tile : m_window->findChildren<widgets::MobileListTile*>())
                if (tile->isVisible() && tile->property("pickerRow").isValid() && tile->title() == period)
                    return tile;
            return nullptr;
        }());
        // Closing the picker may delete the tapped row. The QPointer turns null in that case, so
        // the wait below can accept a row that is either gone or hidden without touching freed
        // memory.
        QPointer<widgets::MobileListTile> tapped(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(!tapped || !tapped->isVisible());
        // Confirms that the choice reached the field, so that a later submit is not made for the
        // previous period.
        QTRY_COMPARE(field->shownText(), period);
    }
    // A fixed balance, not one read from the database: 123456 hundredths are the seeded 1000.00 +
    // 234.56, and id, name and code repeat the seeded pupil. Changing Ada's charges in the seed
    // means changing this too.
    finance::StudentBalance ada() const { return {u"p1"_s, u"Ada Abe"_s, u"K7QDMX-STU-0001"_s, {123456, 0, true}}; }
    // The balance column's text of the first row (Ada: by last name), as the wide table shows it.
    QString adaBalance() const
    {
        finance::BalancesCard* card = balances();
        // Without a card, a table or a matching cell the result is an empty string, so callers can
        // poll it while the table is still being rebuilt. Columns count from 0, so column 3 is the
        // fourth.
        const QList<widgets::TableRowsView*> tables
            = card ? testing::shownTables(card) : QList<widgets::TableRowsView*>();
        for (const widgets::TableRowsView::ShownCell& cell :
            tables.isEmpty() ? QList<widgets::TableRowsView::ShownCell>() : tables.first()->shownCells()) {
            if (cell.row == 0 && cell.column == 3)
                return cell.text;
        }
        return {};
    }

    // Members are destroyed from the last to the first, so the window goes before the scope and
    // the scope before the database, the same order as in cleanup(). Keep the order of these
    // declarations.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    finance::FinancePage* m_page = nullptr;
};

QTEST_MAIN(TestFinancePage)
#include "test_finance_page.moc"

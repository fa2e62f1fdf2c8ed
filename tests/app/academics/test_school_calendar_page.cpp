// The school calendar page in a window over a real local database: a refused save with an undated term, a valid
// save and its count, what the leadership may do, "Add next year", and the fee timing written on a server first,
// kept on screen and used by a year saved before the school's record comes back.
#include "calendar_screen.h"
#include "local_school.h"

#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "features/academics/presentation/fee_timing_picker.h"
#include "features/academics/presentation/school_calendar_layouts.h"
#include "features/academics/presentation/school_calendar_page.h"
#include "features/academics/presentation/year_editor.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "l10n/catalogues.h"
#include "support/event_loop.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::CalendarDateField;

namespace {

// The current year has its dates, but Term 2 has none and neither has its only charge. A first
// save is therefore refused, and once Term 2 is dated a save moves exactly one due date.
const QStringList kSchool {
    u"INSERT INTO school (id, name, fee_payment_mode, term_count) VALUES ('S', 'Lycée', 'termly', 2)"_s,
    u"INSERT INTO academic_year (id, school_id, label, starts_on, ends_on, is_current) VALUES "
    "('y24', 'S', '2024/2025', '2024-09-02', '2025-06-27', 1)"_s,
    u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on, is_current) VALUES "
    "('t1', 'S', 'y24', 'Term 1', 1, '2024-09-02', '2024-12-20', 1), "
    "('t2', 'S', 'y24', 'Term 2', 2, NULL, NULL, 0)"_s,
    u"INSERT INTO student_fee_charge (id, school_id, academic_year_id, term_id, due_on) VALUES "
    "('c-t2', 'S', 'y24', 't2', NULL)"_s,
};

// The page for one signed-in role list, in a window of 1000 by 800, writing the school's record to `url`.
struct CalendarWindow {
    // Returns once the page has loaded and shows one editor for each year. Pass false for
    // expectYears when the school has none, or the wait runs out and fails. A LocalSchool must be
    // installed before, because the repository takes the database from there.
    CalendarWindow(QStringList roles, const QUrl& url, bool expectYears = true, int width = 1000)
    {
        // The session lives in memory and the token is not refreshed by itself, so no refresh call
        // mixes with the requests a test counts.
        auto client = std::make_shared<session::BackendClient>(session::BackendConfig {url, u"public-key"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            auth::activeRolesProvider.overrideWithValue(roles),
            school::schoolRepositoryProvider.overrideWithValue(
                std::make_shared<const school::SchoolRepository>(client, local::powerSyncDb, local::powerSyncReady)),
        });
        scope->attach(&window);
        window.resize(width, 800);
        auto* layout = new QVBoxLayout(&window);
        page = new academics::SchoolCalendarPage(u"S"_s, &window);
        layout->addWidget(page);
        window.show();
        // The checks return on failure. Inside a lambda that ends only the wait, so the
        // constructor still completes while the test is marked as failed.
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The negation binds before the comparison: "has years" must equal expectYears. The
            // layout is tested for null before its editors are counted.
            QTRY_VERIFY(!page->props().loading && !page->props().years.isEmpty() == expectYears && page->shownLayout()
                && page->shownLayout()->editors().size() == page->props().years.size());
        }();
    }
    // Null when there is no editor at that index, because value() returns a default beyond the end
    // of the list.
    academics::YearEditor* editor(int index = 0) const { return page->shownLayout()->editors().value(index); }
    // Looks inside the first year's editor only, and needs one to exist: with no years there is no
    // editor to search.
    template <class T> T* in(const QString& name) const { return editor()->findChild<T*>(name); }
    QString message() const { return widgets::transientMessageIn(page); }

    // Declared before the window, so the window and its page are destroyed while the scope still
    // lives.
    std::unique_ptr<state::ProviderScope> scope;
    QWidget window;
    academics::SchoolCalendarPage* page = nullptr;
};

// The interface in French (dates and texts) while it lives.
struct French {
    // Dates follow the default locale and texts follow the installed catalogue, so both have to
    // change together.
    French()
    {
        QLocale::setDefault(QLocale(QLocale::French));
        widgets::setUiTexts(
            std::shared_ptr<const widgets::UiTexts>(l10n::lookupAppLocalizations(QLocale(QLocale::French))));
    }
    // Goes back to English, the language of initTestCase, and not to whatever was set before. As a
    // destructor it also runs when a failed check leaves the test early.
    ~French()
    {
        QLocale::setDefault(QLocale(QLocale::English));
        widgets::setUiTexts(
            std::shared_ptr<const widgets::UiTexts>(l10n::lookupAppLocalizations(QLocale(QLocale::English))));
    }
};

} // namespace

class TestSchoolCalendarPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        m_school = std::make_unique<academics_test::LocalSchool>();
        m_school->seed(kSchool);
        // The day lies inside the 2024/2025 year, after the end of its first term.
        m_clock = std::make_unique<async::FakeClock>(QDateTime(QDate(2025, 3, 10), QTime(9, 0), QTimeZone::utc()));
        m_clockOverride = std::make_unique<async::ClockOverride>(*m_clock);
    }
    void cleanup()
    {
        // The windows are locals of the tests and are gone by now, so nothing on screen still
        // reads the database or the clock.
        m_clockOverride.reset();
        m_clock.reset();
        m_school.reset();
    }

    void undatedTermRefusesThenSaves()
    {
        // Nothing is expected to answer at this address. Saving a year does not need it, since the
        // year, its terms and the due dates are written to the local database.
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s));
        auto* save = screen.in<QPushButton>(u"calendarSave"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        auto* errors = screen.in<academics::CalendarErrors>(u"termErrors_t2"_s);
        QTRY_COMPARE(errors->messages(), QStringList {u"Set this term's start and end."_s});
        QVERIFY(errors->isVisible());
        // Both ends of Term 2 are marked, as both are missing. Term 1 is complete and stays
        // unmarked.
        QVERIFY(screen.in<CalendarDateField>(u"termStarts_t2"_s)->hasError());
        QVERIFY(screen.in<CalendarDateField>(u"termEnds_t2"_s)->hasError());
        QVERIFY(!screen.in<CalendarDateField>(u"termStarts_t1"_s)->hasError());
        QCOMPARE(m_school->queued(), u"0/0"_s); // nothing written

        // Any change of a date takes the message away until the next save.
        academics_test::pickDay(screen.in<CalendarDateField>(u"termStarts_t2"_s), QDate(2025, 1, 6));
        // The end is still missing at this point: the message goes because a date changed, not
        // because the term became valid.
        QVERIFY(errors->messages().isEmpty());
        academics_test::pickDay(screen.in<CalendarDateField>(u"termEnds_t2"_s), QDate(2025, 3, 28));
        QTest::mouseClick(save, Qt::LeftButton);
        // The term-2 charge now falls due when its term starts.
        QTRY_COMPARE(screen.message(), u"Calendar saved. 1 fee due date updated."_s);
        QCOMPARE(m_school->value(u"SELECT starts_on || ' ' || ends_on FROM term WHERE id = 't2'"_s),
            u"2025-01-06 2025-03-28"_s);
        QCOMPARE(m_school->value(u"SELECT due_on FROM student_fee_charge WHERE id = 'c-t2'"_s), u"2025-01-06"_s);
        // After the save the editor holds no entries of its own that differ from the stored year.
        QVERIFY(!screen.editor()->isDirty());
    }

    // "edits" stands for changing the calendar and the fee timing, "sequences" for adding
    // sequences. The two are separate rights: a proprietor or a vice-principal reads the calendar
    // but may still add sequences.
    void whatEachRoleMayDo_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("sequences");
        QTest::newRow("principal") << u"principal"_s << true << true;
        QTest::newRow("proprietor") << u"proprietor"_s << false << true;
        QTest::newRow("vice-principal") << u"vice_principal"_s << false << true;
        QTest::newRow("teacher") << u"teacher"_s << false << false;
    }
    void whatEachRoleMayDo()
    {
        QFETCH(QString, role);
        QFETCH(bool, edits);
        QFETCH(bool, sequences);
        CalendarWindow screen({role}, QUrl(u"http://127.0.0.1:9"_s));
        QWidget* layout = screen.page->shownLayout();
        QCOMPARE(layout->findChild<QWidget*>(u"calendarReadOnly"_s)->isVisible(), !edits);
        QCOMPARE(layout->findChild<QWidget*>(u"calendarAddYear"_s)->isVisible(), edits);
        QCOMPARE(screen.in<QWidget>(u"calendarSave"_s)->isVisible(), edits);
        // Checked on Term 2, because the current term shows a mark in place of this button.
        QCOMPARE(screen.in<QWidget>(u"termMakeCurrent_t2"_s)->isVisible(), edits);
        QCOMPARE(screen.in<CalendarDateField>(u"calendarYearStarts"_s)->isEnabled(), edits);
        QCOMPARE(layout->findChild<QPushButton*>(u"feeTiming_annual"_s)->isEnabled(), edits);
        // This button is not created at all for a role without the right, so the check is for null
        // and not for visibility.
        QCOMPARE(screen.in<QWidget>(u"seqAdd"_s) != nullptr, sequences);
    }

    void makeCurrentMovesTheMark()
    {
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s));
        QTest::mouseClick(screen.in<QPushButton>(u"termMakeCurrent_t2"_s), Qt::LeftButton);
        // The click writes to the database and the page follows what is stored there, so the mark
        // is polled for.
        QTRY_VERIFY(screen.in<QWidget>(u"termCurrent_t2"_s)->isVisible());
        QVERIFY(!screen.in<QWidget>(u"termCurrent_t1"_s)->isVisible());
        // Term 1 lost the mark and offers the button again, so the change can be undone.
        QVERIFY(screen.in<QWidget>(u"termMakeCurrent_t1"_s)->isVisible());
    }

    void addNextYear_data()
    {
        QTest::addColumn<bool>("withYear");
        QTest::addColumn<QString>("added");
        // Each date is the same day one year on: 2024-09-02 becomes 2025-09-02 and 2025-06-27
        // becomes 2026-06-27. The final 2 counts the new terms without a start.
        QTest::newRow("after 2024/2025") << true << u"2025/2026 2025-09-02 2026-06-27 2"_s;
        // Without an earlier year there are no dates to carry over, so both are empty and only the
        // spaces between them remain. The two terms still come, matching the school's term_count.
        QTest::newRow("no year yet") << false << u"2025/2026   2"_s;
    }
    void addNextYear()
    {
        QFETCH(bool, withYear);
        QFETCH(QString, added);
        if (!withYear)
            m_school->seed({u"DELETE FROM term"_s, u"DELETE FROM academic_year"_s});
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s), withYear);
        if (!withYear) {
            // Searched from the layout and not through in(), which needs an editor.
            QVERIFY(screen.page->shownLayout()->findChild<QWidget*>(u"calendarNoYears"_s)->isVisible());
        }
        QTest::mouseClick(screen.page->shownLayout()->findChild<QPushButton*>(u"calendarAddYear"_s), Qt::LeftButton);
        QTRY_COMPARE(screen.message(), u"2025/2026 added. Set its dates before it starts."_s);
        QCOMPARE(m_school->value(u"SELECT label || ' ' || IFNULL(starts_on, '') || ' ' || IFNULL(ends_on, '') || ' ' "
                                 "|| (SELECT COUNT(*) FROM term t WHERE t.academic_year_id = y.id AND t.starts_on IS "
                                 "NULL) FROM academic_year y WHERE label = '2025/2026'"_s),
            added);
        // Adding a year does not make it current: the flag stays where it was until someone moves
        // it.
        QCOMPARE(m_school->value(u"SELECT is_current FROM academic_year WHERE label = '2025/2026'"_s), u"0"_s);
        QTRY_COMPARE(screen.page->shownLayout()->editors().size(), withYear ? 2 : 1);
    }

    void feeTimingWrittenFirstAndKept()
    {
        FakeBackend backend;
        // The server accepts the write but sends no row back, and nothing here copies the change
        // to the device. The local record therefore keeps the old timing, which is the state this
        // test needs.
        backend.on(
            "PATCH", "/rest/v1/school", [](const FakeBackend::Request&) { return FakeBackend::json(200, "[]"); });
        // The term dates are complete, so that a year save goes through.
        m_school->seed({u"UPDATE term SET starts_on = '2025-01-06', ends_on = '2025-03-28' WHERE id = 't2'"_s,
            u"UPDATE student_fee_charge SET due_on = '2025-01-06'"_s});
        CalendarWindow screen({u"principal"_s}, backend.url());
        auto* picker = screen.page->shownLayout()->findChild<academics::FeeTimingPicker*>();
        // The stored timing is termly, and the charge was seeded with Term 2's start to agree with
        // it. A later change to annual then has exactly one date to move.
        QCOMPARE(picker->shown(), school::FeePaymentMode::termly);

        // The timing in force sends nothing.
        QTest::mouseClick(picker->findChild<QPushButton*>(u"feeTiming_termly"_s), Qt::LeftButton);
        // Waits for pending events before checking that no request was made, since a late one
        // would otherwise go unseen.
        quillora::testing::settle();
        QVERIFY(backend.requestsTo("/rest/v1/school").isEmpty());

        QTest::mouseClick(picker->findChild<QPushButton*>(u"feeTiming_annual"_s), Qt::LeftButton);
        // The message covers both steps, the write to the server and the re-dating on the device.
        QTRY_COMPARE(screen.message(), u"Fee timing updated. 1 fee due date updated."_s);
        QCOMPARE(backend.requestsTo("/rest/v1/school").size(), 1);
        QCOMPARE(
            backend.requestsTo("/rest/v1/school").front().json().value(u"fee_payment_mode"_s).toString(), u"annual"_s);
        // The charge moved from Term 2's start to the start of the year. There is only one charge,
        // so the query needs no condition.
        QCOMPARE(m_school->value(u"SELECT due_on FROM student_fee_charge"_s), u"2024-09-02"_s);

        // The record on the device still says termly: the page keeps the choice, and a year saved now dates its
        // fees by it.
        QCOMPARE(m_school->value(u"SELECT fee_payment_mode FROM school"_s), u"termly"_s);
        QCOMPARE(picker->shown(), school::FeePaymentMode::annual);
        QCOMPARE(picker->hint(), u"All of the year's fees fall due when the year starts."_s);
        // A day earlier, so that the first term still falls inside the year.
        academics_test::pickDay(screen.in<CalendarDateField>(u"calendarYearStarts"_s), QDate(2024, 9, 1));
        QTest::mouseClick(screen.in<QPushButton>(u"calendarSave"_s), Qt::LeftButton);
        QTRY_COMPARE(screen.message(), u"Calendar saved. 1 fee due date updated."_s);
        // Under termly timing the charge would have gone to 2025-01-06. The year's new start shows
        // that the save used the choice on screen and not the stored record.
        QCOMPARE(m_school->value(u"SELECT due_on FROM student_fee_charge"_s), u"2024-09-01"_s);

        // Once the record comes back with the new timing, it speaks for it again.
        m_school->seed({u"UPDATE school SET fee_payment_mode = 'annual'"_s});
        // The page watches the same record in the same scope, and is told in the same turn.
        const auto recordTiming = [&] {
            // There are two layers to look through: a null pointer while the provider has no
            // value, and an empty optional when there is no such school. Both read as an empty
            // text, so the wait below goes on.
            const auto record = screen.scope->read(school::schoolProvider(u"S"_s));
            const std::optional<school::SchoolView>* value = record.valueOrNull();
            return value && *value ? (*value)->feePaymentMode : QString();
        };
        // The picker cannot tell when the record has arrived, as it shows annual before and after.
        // The record itself is therefore awaited.
        QTRY_COMPARE_WITH_TIMEOUT(recordTiming(), u"annual"_s, 10000);
        QCOMPARE(picker->shown(), school::FeePaymentMode::annual);
        m_school->seed({u"UPDATE school SET fee_payment_mode = 'termly'"_s});
        // The picker follows the record back to termly. It would stay on annual if the earlier
        // choice were still kept over the stored value.
        QTRY_COMPARE(picker->shown(), school::FeePaymentMode::termly);
    }

    void feeTimingOfflineChangesNothing()
    {
        m_school->seed({u"UPDATE student_fee_charge SET due_on = '2025-01-06'"_s});
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s));
        auto* picker = screen.page->shownLayout()->findChild<academics::FeeTimingPicker*>();
        QTest::mouseClick(picker->findChild<QPushButton*>(u"feeTiming_annual"_s), Qt::LeftButton);
        // Only the start is compared, since the rest depends on the error the failed connection
        // reports.
        QTRY_VERIFY(screen.message().startsWith(u"Could not save the calendar: "_s));
        QCOMPARE(picker->shown(), school::FeePaymentMode::termly);
        // Annual timing would have set 2024-09-02. The old date shows that no charge is re-dated
        // when the server write fails.
        QCOMPARE(m_school->value(u"SELECT due_on FROM student_fee_charge"_s), u"2025-01-06"_s);
    }

    // What was typed or picked stays while the stored year changes under it (another device saving it); once
    // saved, the stored values speak again.
    void entriesSurviveAStoredChange()
    {
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s));
        auto* name = screen.in<widgets::AdaptiveTextField>(u"calendarYearName"_s);
        name->lineEdit()->selectAll();
        QTest::keyClicks(name->lineEdit(), u"Year 2024-25"_s);
        academics_test::pickDay(screen.in<CalendarDateField>(u"termStarts_t2"_s), QDate(2025, 1, 6));
        // Kept from before the stored change, to prove later that the editor was updated in place
        // and not built again.
        auto* save = screen.in<QPushButton>(u"calendarSave"_s);
        m_school->seed({u"UPDATE academic_year SET label = 'Elsewhere', ends_on = '2025-06-30'"_s,
            u"UPDATE term SET name = 'Second term' WHERE id = 't2'"_s});
        // The term's name is plain text and not an entry, so it follows the database. Its change
        // is also the sign that the update has reached the page: without this wait the checks
        // below could pass too early.
        QTRY_COMPARE(screen.in<QLabel>(u"termName_t2"_s)->text(), u"Second term"_s);
        QCOMPARE(screen.in<QPushButton>(u"calendarSave"_s), save); // the same card, not a new one
        QCOMPARE(name->text(), u"Year 2024-25"_s);
        QCOMPARE(screen.in<CalendarDateField>(u"termStarts_t2"_s)->value(), std::optional(QDate(2025, 1, 6)));
        // The end was not picked by hand, yet it keeps 2025-06-27 while the database says
        // 2025-06-30: a card with unsaved entries holds on to its other year date too.
        QCOMPARE(screen.in<CalendarDateField>(u"calendarYearEnds"_s)->value(), std::optional(QDate(2025, 6, 27)));

        // Term 2 needs an end as well, or the save would be refused.
        academics_test::pickDay(screen.in<CalendarDateField>(u"termEnds_t2"_s), QDate(2025, 3, 28));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(screen.message(), u"Calendar saved. 1 fee due date updated."_s);
        // The save writes what the card shows, so it replaces both the label "Elsewhere" and the
        // end 2025-06-30 that were stored in the meantime.
        QCOMPARE(m_school->value(u"SELECT label || ' ' || ends_on FROM academic_year"_s), u"Year 2024-25 2025-06-27"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Comes before the window, so the page is built under the row's theme and destroyed before
        // the theme object is.
        const testing::RowTheme theme;
        // Empty for English rows. For French ones it is filled before the window is built, and it
        // outlives the window, so the page never sees the language change back.
        std::optional<French> language;
        if (french)
            language.emplace();
        // Two sequences in Term 1 give the picture two cards, which are waited for further down.
        m_school->seed({u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) "
                        "VALUES ('s1', 'S', 'y24', 't1', 'Sequence 1', 1, 1), ('s2', 'S', 'y24', 't1', 'Sequence 2', "
                        "2, 1.5)"_s});
        CalendarWindow screen({u"principal"_s}, QUrl(u"http://127.0.0.1:9"_s), true, width);
        // Below a width of 600 the page uses its mobile layout, from 600 on the wide one. The
        // switch is polled because it follows the window's size.
        QTRY_COMPARE(screen.page->shownLayout()->objectName(),
            width < 600 ? u"schoolCalendarMobile"_s : u"schoolCalendarWide"_s);
        // A refused save, so that the problem messages show too.
        QTest::mouseClick(screen.in<QPushButton>(u"calendarSave"_s), Qt::LeftButton);
        QTRY_COMPARE(screen.in<academics::CalendarErrors>(u"termErrors_t2"_s)->messages(),
            QStringList {
                // Also proves that the French catalogue is in use before the picture is taken.
                french ? u"Définissez le début et la fin de ce trimestre."_s : u"Set this term's start and end."_s});
        QTRY_COMPARE(screen.editor()->findChildren<QWidget*>(u"sequenceCard"_s).size(), 2);
        // Lets remaining layout and paint events finish, so the picture shows the page at rest.
        quillora::testing::settle();
        const QImage image = testing::grabWidget(&screen.window);
        // A blank or unpainted page would have only a few colours.
        QVERIFY(testing::distinctColours(image) > 8);
        // An empty result counts as a picture that was not kept. The row's tag is passed along to
        // tell the pictures of the rows apart.
        QVERIFY(!testing::keepScreenshot(image, u"school_calendar"_s, QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(&screen.window, u"school calendar"_s);
    }

private:
    // The same order as in init, so that destruction without cleanup still takes the override
    // before the clock.
    std::unique_ptr<academics_test::LocalSchool> m_school;
    std::unique_ptr<async::FakeClock> m_clock;
    std::unique_ptr<async::ClockOverride> m_clockOverride;
};

QTEST_MAIN(TestSchoolCalendarPage)
#include "test_school_calendar_page.moc"

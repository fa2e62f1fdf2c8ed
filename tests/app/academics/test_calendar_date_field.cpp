// The calendar date field in a window: "Not set" until a date is picked, the picker's choice handed to the screen,
// a closed picker changing nothing, a disabled field opening nothing, and the error look.
#include "core/async/clock.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "features/academics/presentation/calendar_date_field.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::CalendarDateField;

namespace {

// Takes the first sheet found under each top-level window and skips it when hidden, so null means
// that no sheet is on screen. The tests use it both to wait for a sheet and to check that one has
// gone.
widgets::AppSheet* openSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* sheet = top->findChild<widgets::AppSheet*>(); sheet && sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

} // namespace

class TestCalendarDateField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // The field formats with the default locale, so expected texts such as "Mon, Sep 1, 2025"
        // hold only while it is English.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void showsDatesInTheMediumForm()
    {
        QCOMPARE(academics::calendarDateText(std::nullopt), u"Not set"_s);
        QCOMPARE(academics::calendarDateText(QDate(2025, 9, 1), QLocale(QLocale::English)), u"Mon, Sep 1, 2025"_s);
        QCOMPARE(academics::calendarDateText(QDate(2025, 9, 1), QLocale(QLocale::French)), u"lun. 1 sept. 2025"_s);
    }

    void pickingHandsTheDateToTheScreen_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("closed") << false;
    }
    void pickingHandsTheDateToTheScreen()
    {
        QFETCH(bool, choose);
        async::FakeClock clock(QDateTime(QDate(2025, 12, 9), QTime(9, 0), QTimeZone::utc()));
        // Declared after the clock, so it is destroyed first and the override does not outlive the
        // clock it was given.
        async::ClockOverride installed(clock);
        QWidget window;
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        QList<QDate> picked;
        // Declared before it is assigned because the callback captures it by reference. The
        // callback runs on a later click, when the pointer is already set.
        CalendarDateField* field = nullptr;
        field = new CalendarDateField(
            u"Year starts"_s, std::nullopt,
            [&](QDate date) {
                // The test plays the screen here: it records the date and sets it on the field
                // itself.
                picked << date;
                field->setValue(date);
            },
            true, false, &window);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(field->shownText(), u"Not set"_s);

        QTest::mouseClick(field, Qt::LeftButton);
        widgets::AppSheet* sheet = nullptr;
        // The assignment sits inside the retried condition, so the pointer left behind is that of
        // the sheet that finally showed.
        QTRY_VERIFY((sheet = openSheet()));
        auto* calendar = sheet->findChild<QCalendarWidget*>();
        QVERIFY(calendar->isVisible()); // the month, not the year list
        QCOMPARE(calendar->selectedDate(), QDate(2025, 12, 9)); // today without a date
        QCOMPARE(calendar->minimumDate(), QDate(2015, 1, 1));
        // The limits lie ten years either side of 2025, the year of the fake clock.
        QCOMPARE(calendar->maximumDate(), QDate(2035, 1, 1));
        if (choose) {
            calendar->setSelectedDate(QDate(2025, 9, 1));
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"datePickerOk"_s), Qt::LeftButton);
            // The whole list is compared, so a date handed over twice would fail as well.
            QTRY_COMPARE(picked, QList<QDate> {QDate(2025, 9, 1)});
            QCOMPARE(field->shownText(), u"Mon, Sep 1, 2025"_s);
        } else {
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"datePickerCancel"_s), Qt::LeftButton);
            // Waits for the sheet to go before looking at the list, so that a pick reported while
            // closing would be caught.
            QTRY_VERIFY(!openSheet());
            QVERIFY(picked.isEmpty());
            QCOMPARE(field->shownText(), u"Not set"_s);
        }
    }

    void disabledFieldOpensNothing()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int calls = 0;
        auto* field = new CalendarDateField(
            u"Ends"_s, QDate(2026, 6, 30), [&](QDate) { ++calls; }, false, true, &window);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(field->property("error").toBool());
        QTest::mouseClick(field, Qt::LeftButton);
        // A check that nothing opened would pass at once if polled, so pending events get their
        // turn first.
        quillora::testing::settle();
        QVERIFY(!openSheet());
        QCOMPARE(calls, 0);
        // The error look can be cleared on a disabled field, apart from its enabled state.
        field->setHasError(false);
        QVERIFY(!field->property("error").toBool());
    }
};

QTEST_MAIN(TestCalendarDateField)
#include "test_calendar_date_field.moc"

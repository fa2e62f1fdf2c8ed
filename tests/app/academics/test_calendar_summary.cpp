// The calendar summary in a window over a real local database, on a fixed day: the lines it shows for a school
// without years, a complete current year, a year without a current term and a year without an end date.
#include "local_school.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "features/academics/presentation/calendar_summary.h"
#include "support/fake_clock.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;

class TestCalendarSummary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // The expected lines spell their dates in English, so the default locale must not be that
        // of the machine.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void lines_data()
    {
        QTest::addColumn<QStringList>("seed");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("button");
        const QString year = u"INSERT INTO academic_year (id, school_id, label, starts_on, ends_on, is_current) "
                             "VALUES ('y', 'S', '2025/2026', '2025-09-01', '2026-06-30', 1)"_s;
        const QString terms = u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on, "
                              "is_current) VALUES ('t1', 'S', 'y', 'Term 1', 1, '2025-09-01', '2025-12-19', 1), "
                              "('t2', 'S', 'y', 'Term 2', 2, '2026-01-05', '2026-03-27', 0)"_s;
        // Stands last in the expected lines in place of the reminder about the year's end, both
        // without any year and with a year that lacks a date.
        const QString missing = u"Some dates are missing. Fees cannot fall due and results cannot open until every "
                                "date is set."_s;
        const QString dates = u"2025/2026: Mon, Sep 1, 2025 - Tue, Jun 30, 2026"_s;
        const QString ends = u"The year ends on Tue, Jun 30, 2026: plan promotion before then."_s;

        QTest::newRow("no years") << QStringList {} << QDate(2025, 12, 9)
                                  << QStringList {u"No academic year yet. Add one to set its dates."_s, missing}
                                  << u"Set up the calendar"_s;
        // From 9 December to the term's end on 19 December makes 10 days.
        QTest::newRow("complete") << QStringList {year, terms} << QDate(2025, 12, 9)
                                  << QStringList {dates, u"Term 1: 10 days left"_s, ends} << u"Open calendar"_s;
        // Three days after the term's end the count stops at 0 and does not go to -3. The term
        // still has its current flag, so its line stays.
        QTest::newRow("term ended") << QStringList {year, terms} << QDate(2025, 12, 22)
                                    << QStringList {dates, u"Term 1: 0 days left"_s, ends} << u"Open calendar"_s;
        // The flags are cleared before the older year is added, so neither year is current. The
        // summary then falls back to the year that starts last, although the older one was
        // inserted after it.
        QTest::newRow("newest year, no current term")
            << QStringList {year, terms, u"UPDATE academic_year SET is_current = 0"_s,
                   u"UPDATE term SET is_current = 0"_s,
                   u"INSERT INTO academic_year (id, school_id, label, starts_on, ends_on, is_current) VALUES "
                   "('old', 'S', '2024/2025', '2024-09-02', '2025-06-27', 0)"_s}
            << QDate(2025, 12, 9) << QStringList {dates, u"No current term is set."_s, ends} << u"Open calendar"_s;
        // The term line still counts its days, as it needs only the term's own end.
        QTest::newRow("no end date") << QStringList {year, terms, u"UPDATE academic_year SET ends_on = NULL"_s}
                                     << QDate(2025, 12, 9)
                                     << QStringList {u"2025/2026: Mon, Sep 1, 2025 - Not set"_s,
                                            u"Term 1: 10 days left"_s, missing}
                                     << u"Set up the calendar"_s;
    }
    void lines()
    {
        QFETCH(QStringList, seed);
        QFETCH(QDate, today);
        QFETCH(QStringList, lines);
        QFETCH(QString, button);
        // Declared first and so destroyed last: the window and the scope that read this database
        // go before it.
        academics_test::LocalSchool school;
        school.seed(seed);
        // Without a time zone this is local time, so the fake day is the row's day wherever the
        // test runs.
        async::FakeClock clock(QDateTime(today, QTime(10, 0)));
        async::ClockOverride installed(clock);
        state::ProviderScope scope;
        QWidget window;
        // The scope is attached before the summary is created, so the summary is built under a
        // window that already has it.
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        QStringList opened;
        auto* summary = new academics::CalendarSummary(
            u"S"_s, [&](const QString& id) { opened << id; }, &window);
        layout->addWidget(summary);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The years and terms arrive from the database after the window shows, so the lines are
        // polled. The button is read once they match.
        QTRY_COMPARE(summary->lines(), lines);
        auto* open = summary->findChild<QPushButton*>(u"calendarSummaryOpen"_s);
        QCOMPARE(open->text(), button);
        QTest::mouseClick(open, Qt::LeftButton);
        // One click reports once, with the id of the school and not that of the year shown.
        QCOMPARE(opened, QStringList {u"S"_s});
    }
};

QTEST_MAIN(TestCalendarSummary)
#include "test_calendar_summary.moc"

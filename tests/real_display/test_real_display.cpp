// The whole program as a person uses it: quillora-backend with the demonstration school, the real quillora on
// an X server of its own (platform "xcb"), driven only by X input events (xdotool) and judged by X screenshots
// (xwd) and its debug log. Each screen is compared with the same screen drawn off screen by this process at the
// same size. The pictures of every step are kept in test-artifacts/real-display.
#include "real_session.h"
#include "screen_match.h"

#include "core/adaptive/motion.h"
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/table_query.h"
#include "core/widgets/timetable_grid.h"
#include "data/local/power_sync_db.h"
#include "features/home/domain/app_section.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "features/timetable/presentation/timetable_page.h"
#include "support/screenshots/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;
using quillora::testing::sameness;
using quillora::testing::within;

namespace {

const QString area = u"real-display"_s;
constexpr QSize windowSize(1280, 720);

// Whether the reference's local store holds rows of `table`.
bool referenceHolds(const QString& table)
{
    return RealSession::referenceHolds(table);
}

} // namespace

class TestRealDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.prepare(), "the X server, the server or the reference did not start");
        m_display = &m_session.display();
        m_backend = &m_session.backend();
        m_app = &m_session.app();
        m_reference = m_session.reference();
        m_principal = m_session.account(u"principal"_s);
        m_disciplineMaster = m_session.account(u"discipline_master"_s, {u"principal"_s});
        m_itOfficer = m_session.onlyRole(u"school_it"_s);
        m_teacher = m_session.onlyRole(u"teacher"_s);
        QVERIFY2(!m_principal.code.isEmpty(), "the demonstration school printed no principal with a code");
        m_session.comeToRest(u"the reference's sign-in screen"_s);
        m_signInScreen = reference();
    }

    void theSignInScreenAppearsWithinFiveSeconds()
    {
        const QImage expected = reference();
        testing::keepScreenshot(expected, area, u"01-sign-in-offscreen"_s);
        // The program opens in four fifths of the screen, centred; the pictures are compared at one size.
        QVERIFY(m_session.launch(5s));
        QCOMPARE(m_session.firstPlacement(), QRect(128, 80, 1024, 640));
        expectSameScreen(u"01-sign-in"_s, 5000, [expected] { return expected; });
        QVERIFY(m_app->logged(u"Showing /sign-in"_s));
    }

    void aWrongPasswordShowsTheWrongCredentialsText()
    {
        signIn(m_principal.code, m_principal.password + u"x"_s);
        expectSameScreen(u"02-wrong-password"_s, 10000);
    }

    void anUnknownStaffCodeShowsItsText()
    {
        signIn(u"STF-999"_s, u"whatever1"_s);
        expectSameScreen(u"03-unknown-code"_s, 8000);
    }

    void thePrincipalSignsInByStaffCodeAndSeesTheirSections()
    {
        signIn(m_principal.code, m_principal.password);
        QVERIFY(m_app->waitForLog(u"Showing /home"_s, 15s));
        // A first sign-in asks for the legal documents' consent, in both.
        QPushButton* accept = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (accept = m_reference->findChild<QPushButton*>(u"consent_accept"_s)) && accept->isVisible(), 15000);
        expectSameScreen(u"04-consent"_s, 10000);
        const QImage consent = windowPicture();
        m_display->click(onScreen(accept->mapTo(m_reference.get(), accept->rect().center())));
        accept->click();
        QVERIFY(within(10s, [&] { return sameness(windowPicture(), consent) < 0.97; }));
        QStringList expected;
        for (const home::AppSection section : home::orderedSections(m_principal.roles.split(u','), std::nullopt))
            expected << home::identifier(section);
        QVERIFY2(m_app->waitForLog(u"Home shell: wide frame, sections "_s + expected.join(u", "_s), 10s),
            qPrintable(m_app->log().join(u'\n')));
        m_session.comeToRest(u"the home shell"_s);
        m_home = windowPicture();
        testing::keepScreenshot(m_home, area, u"05-home"_s);
        QVERIFY(sameness(m_home, m_signInScreen) < 0.8);
        QVERIFY(testing::distinctColours(m_home) > 8);
    }

    void resizingSwitchesBetweenTheNarrowAndTheWideShell()
    {
        const qulonglong window = m_display->findWindow(u"Quillora"_s);
        m_display->resizeWindow(window, 599, windowSize.height());
        QVERIFY(m_app->waitForLog(u"Home shell: mobile frame"_s, 5s));
        QVERIFY(within(5s, [&] { return m_display->windowRect(window).width() == 599; }));
        m_session.comeToRest(u"the narrow shell"_s);
        const QImage narrow = windowPicture();
        testing::keepScreenshot(narrow, area, u"06-narrow"_s);
        QVERIFY(testing::distinctColours(narrow) > 8);
        m_display->resizeWindow(window, windowSize.width(), windowSize.height());
        QVERIFY(m_app->waitForLog(u"Home shell: wide frame"_s, 5s));
        QImage wide;
        QVERIFY(within(5s, [&] { return sameness(wide = windowPicture(), m_home) > 0.9; }));
        testing::keepScreenshot(wide, area, u"07-wide-again"_s);
    }

    // The principal's sections open from the side navigation with a click, each showing the school's own rows
    // as the reference, which synchronises the same school, draws them.
    void theSectionsOpenFromTheSideNavigation_data()
    {
        QTest::addColumn<home::AppSection>("section");
        // The query giving what is typed into the list's search, where the section has one.
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("searchField");
        // The button that opens the section's form of a new entry, and the form's field typed into.
        QTest::addColumn<QString>("addButton");
        QTest::addColumn<QString>("formField");
        const auto row = [](home::AppSection section, const QString& searched = {}, const QString& field = {},
                             const QString& add = {}, const QString& formField = {}) {
            QTest::newRow(qPrintable(home::identifier(section))) << section << searched << field << add << formField;
        };
        // In the order of the side navigation, which is only ever scrolled down.
        row(home::AppSection::admissions);
        row(home::AppSection::students, u"SELECT last_name FROM student ORDER BY last_name DESC LIMIT 1"_s,
            u"tableSearch"_s, u"studentsAdd"_s, u"firstName"_s);
        row(home::AppSection::classes);
        row(home::AppSection::teachers);
        row(home::AppSection::staff,
            u"SELECT p.full_name FROM person p JOIN staff_employment e ON e.person_id = p.id "
            "ORDER BY p.full_name DESC LIMIT 1"_s,
            u"staffSearch"_s);
        row(home::AppSection::payroll);
        row(home::AppSection::subjects);
    }
    void theSectionsOpenFromTheSideNavigation()
    {
        QFETCH(home::AppSection, section);
        // Both hold the school before the pages are compared.
        QVERIFY2(m_app->waitForLog(u"[sync] the device holds the server's rows"_s, 60s),
            qPrintable(m_app->log().join(u'\n')));
        QVERIFY(within(60s, [] { return referenceHolds(u"sub_class"_s); }));
        home::SideNavTile* tile = referenceTile(section);
        QVERIFY2(tile, qPrintable(home::identifier(section)));
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY2(m_app->waitForLog(u"Home shell: section "_s + home::identifier(section), 10s),
            qPrintable(m_app->log().join(u'\n')));
        expectSameScreen(u"11-"_s + home::identifier(section), 15000);

        // The list's search, typed into from the keyboard, narrows it in both alike.
        QFETCH(QString, searched);
        QFETCH(QString, searchField);
        if (searched.isEmpty())
            return;
        const auto found = async::runTask(local::powerSyncDb->getOptional(searched));
        const QString text = found ? found->value(0).toString() : QString();
        QVERIFY2(!text.isEmpty(), qPrintable(searched));
        QLineEdit* search = nullptr;
        for (auto* field : m_reference->findChildren<QLineEdit*>(searchField))
            if (field->isVisible())
                search = field;
        QVERIFY(search);
        const QImage unsearched = reference();
        typeIntoBoth(search, text);
        QVERIFY(within(5s, [&] { return sameness(reference(), unsearched, 0) < 0.999; }));
        expectSameScreen(u"12-"_s + home::identifier(section) + u"-searched"_s, 15000);

        // The form of a new entry opens from its button and takes what is typed into it.
        QFETCH(QString, addButton);
        if (addButton.isEmpty())
            return;
        QPushButton* add = nullptr;
        for (auto* button : m_reference->findChildren<QPushButton*>(addButton))
            if (button->isVisible())
                add = button;
        QVERIFY(add);
        m_display->click(onScreen(add->mapTo(m_reference.get(), add->rect().center())));
        add->click();
        expectSameScreen(u"13-"_s + home::identifier(section) + u"-form"_s, 15000);
        QFETCH(QString, formField);
        QLineEdit* first = nullptr;
        QVERIFY(within(5s, [&] {
            auto* field = m_reference->findChild<QWidget*>(formField);
            first = field ? field->findChild<QLineEdit*>() : nullptr;
            return first && first->isVisible();
        }));
        typeIntoBoth(first, u"Ada"_s);
        expectSameScreen(u"13-"_s + home::identifier(section) + u"-form-typed"_s, 15000);
    }

    // The principal prints the whole student list to a PDF file. The window goes on answering while the document
    // is made and written (the program measures the longest pause of its event loop), the file is the vector PDF
    // with its fonts embedded and its text searchable, and the whole print, from the title prompt's Return to
    // the closed file, takes no more than three times the print layer's making of the same document.
    void thePrincipalPrintsTheStudentListToAPdfFile()
    {
        // The side navigation was scrolled down to the last section: back to its top, in both.
        home::SideNavTile* any = nullptr;
        for (auto* shown : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
            if (shown->isVisible())
                any = shown;
        QScrollArea* column = nullptr;
        for (QWidget* up = any ? any->parentWidget() : nullptr; up && !column; up = up->parentWidget())
            column = qobject_cast<QScrollArea*>(up);
        QVERIFY(column);
        for (int notch = 0; notch < 40 && column->verticalScrollBar()->value() > 0; ++notch) {
            if (!m_session.turnWheel(column, 1))
                break;
        }
        home::SideNavTile* tile = referenceTile(home::AppSection::students);
        QVERIFY(tile);
        const auto studentsShown = [this] { return m_app->log().filter(u"Home shell: section students"_s).size(); };
        const qsizetype before = studentsShown();
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY(within(10s, [&] { return studentsShown() > before; }));
        expectSameScreen(u"14-students-again"_s, 15000);
        QLineEdit* search = visibleChild<QLineEdit>(u"tableSearch"_s);
        if (search && !search->text().isEmpty()) {
            m_display->click(onScreen(search->mapTo(m_reference.get(), search->rect().center())));
            m_display->key(u"ctrl+a"_s);
            m_display->key(u"BackSpace"_s);
            search->clear();
            expectSameScreen(u"14-students-unsearched"_s, 15000);
        }
        const int pupils
            = async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) AS n FROM student"_s)).value(0).toInt();
        QVERIFY(pupils >= 400);

        QPushButton* print = visibleChild<QPushButton>(u"tablePrint"_s);
        QVERIFY(print);
        const QImage list = windowPicture();
        m_display->click(onScreen(print->mapTo(m_reference.get(), print->rect().center())));
        QImage prompt;
        const bool asked = within(10s, [&] { return sameness(prompt = windowPicture(), list, 6) < 0.99; });
        testing::keepScreenshot(prompt, area, u"15-print-prompt"_s);
        QVERIFY(asked);
        QElapsedTimer clock;
        clock.start();
        m_display->key(u"Return"_s);
        QVERIFY2(m_app->waitForLog(u"\" done: "_s, 60s), qPrintable(m_app->log().join(u'\n')));
        const qint64 wall = clock.elapsed();
        const QString line = m_app->logLine(u"\" done: "_s);
        static const QRegularExpression figures(
            u"made in (\\d+) ms, done in (\\d+) ms, longest event-loop gap (\\d+) ms"_s);
        const QRegularExpressionMatch found = figures.match(line);
        QVERIFY2(found.hasMatch(), qPrintable(line));
        const qint64 made = found.captured(1).toLongLong();
        const qint64 done = found.captured(2).toLongLong();
        const qint64 gap = found.captured(3).toLongLong();
        qInfo().noquote()
            << u"Printing %1 pupils: made in %2 ms, done in %3 ms (%4 from the key), longest pause %5 ms"_s.arg(pupils)
                   .arg(made)
                   .arg(done)
                   .arg(wall)
                   .arg(gap);
        QVERIFY2(gap < 400, qPrintable(line));
        QVERIFY2(done <= 3 * qMax<qint64>(made, 1), qPrintable(line));
        testing::keepScreenshot(windowPicture(), area, u"16-printed"_s);

        const QStringList files = QDir(m_app->printFolder()).entryList({u"*.pdf"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = QDir(m_app->printFolder()).filePath(files.first());
        QProcess fonts;
        fonts.start(u"pdffonts"_s, {file});
        QVERIFY(fonts.waitForFinished(10000));
        const QStringList fontLines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(fontLines.size() > 2, qPrintable(fontLines.join(u'\n')));
        for (const QString& font : fontLines.mid(2)) {
            // name, type, encoding, then "emb sub uni": the first of those three is "yes".
            const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
            QVERIFY2(columns.size() >= 5 && columns[columns.size() - 5] == u"yes", qPrintable(font));
        }
        QProcess text;
        text.start(u"pdftotext"_s, {file, u"-"_s});
        QVERIFY(text.waitForFinished(10000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        const QString last = async::runTask(
            local::powerSyncDb->get(u"SELECT last_name FROM student ORDER BY last_name DESC LIMIT 1"_s))
                                 .value(0)
                                 .toString();
        QVERIFY2(printed.contains(last), qPrintable(last));
        QVERIFY2(printed.contains(u"%1 records"_s.arg(pupils)), qPrintable(printed.left(2000)));
        const QString principal
            = async::runTask(local::powerSyncDb->get(u"SELECT p.full_name FROM person p JOIN role_assignment r ON "
                                                     "r.person_id = p.id WHERE r.role = 'principal' LIMIT 1"_s))
                  .value(0)
                  .toString();
        QVERIFY(!principal.isEmpty());
        QVERIFY2(printed.contains(u"Printed by "_s + principal), qPrintable(printed.left(2000)));
        // The top bar names the same person.
        auto* profile = visibleChild<QWidget>(u"profile_button"_s);
        QVERIFY(profile);
        QCOMPARE(profile->accessibleName(), principal);
    }

    void stoppingTheServerShowsTheConnectionBannerAndRestartingClearsIt()
    {
        // The banner's colours are close to the page's: compared strictly, it is a band of several hundred
        // pixels in width changed, and the page below moves down.
        constexpr int strict = 6;
        const QImage before = windowPicture();
        m_backend->stop();
        QVERIFY2(m_app->waitForLog(u"[sync] pull failed"_s, 20s), qPrintable(m_app->log().join(u'\n')));
        QImage shown;
        const bool banner = within(10s, [&] { return sameness(shown = windowPicture(), before, strict) < 0.97; });
        testing::keepScreenshot(shown, area, u"08-server-stopped"_s);
        QVERIFY(banner);
        // Once the server answers again the band goes within a retry, not after a grown back-off.
        QVERIFY(m_backend->start());
        const bool cleared = within(3s, [&] { return sameness(shown = windowPicture(), before, strict) > 0.995; });
        testing::keepScreenshot(shown, area, u"09-server-back"_s);
        QVERIFY(cleared);
    }

    void signingOutReturnsToTheSignInScreen()
    {
        // File, then its first entry, "Sign out".
        QVERIFY2(m_session.openFileMenu(), "the File menu did not open");
        m_display->key(u"Down"_s);
        m_display->key(u"Return"_s);
        QVERIFY(m_app->waitForLog(u"Showing /sign-in"_s, 10s));
        expectSameScreen(u"10-signed-out"_s, 5000, [this] { return m_signInScreen; });
    }

    // The discipline master signs in, opens the attendance section and marks the first pupil of the first class
    // absent with the mouse in the real window alone: the reference, signed in as the same person on its own
    // device, receives that row from the server.
    void theDisciplineMasterMarksAPupilAbsent()
    {
        QVERIFY2(!m_disciplineMaster.code.isEmpty(), "the demonstration school printed no discipline master");
        const QString synced = u"[sync] the device holds the server's rows"_s;
        const qsizetype syncs = m_app->log().filter(synced).size();
        signOutReference();
        signIn(m_disciplineMaster.code, m_disciplineMaster.password);
        // A first sign-in of this person asks for the legal documents' consent.
        QPushButton* accept = nullptr;
        if (within(15s, [&] { return (accept = visibleChild<QPushButton>(u"consent_accept"_s)) != nullptr; })) {
            expectSameScreen(u"20-consent"_s, 10000);
            m_display->click(onScreen(accept->mapTo(m_reference.get(), accept->rect().center())));
            accept->click();
        }
        QVERIFY2(within(60s, [&] { return m_app->log().filter(synced).size() > syncs; }),
            qPrintable(m_app->log().join(u'\n')));
        QVERIFY(within(60s, [] { return referenceHolds(u"student"_s); }));
        openAttendance(u"21-attendance"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString absentToday
            = u"SELECT COUNT(*) AS n FROM attendance_record WHERE status = 'absent' AND on_date = '"_s + today + u"'"_s;
        QCOMPARE(async::runTask(local::powerSyncDb->get(absentToday)).value(0).toInt(), 0);
        QPushButton* absent = firstRowSegment(u"absent"_s);
        QVERIFY(absent && absent->isEnabled());
        m_display->click(onScreen(absent->mapTo(m_reference.get(), absent->rect().center())));
        QVERIFY2(
            within(60s, [&] { return async::runTask(local::powerSyncDb->get(absentToday)).value(0).toInt() == 1; }),
            "the mark did not reach the server");
        absent->click(); // the reference shows the same register again
        expectSameScreen(u"22-attendance-marked"_s, 15000);

        // The pupil's earlier days, written on the server by the same person: the demonstration's ten days give way
        // to three days present and one late, so that with today's absence the pupil holds five days.
        const local::Row marked = async::runTask(local::powerSyncDb->get(
            u"SELECT school_id, student_id, sub_class_id FROM attendance_record WHERE status = 'absent' AND on_date = ?"_s,
            {today}));
        m_summaryPupil = marked[u"student_id"].toString();
        QVERIFY(!m_summaryPupil.isEmpty());
        const auto client = m_session.newClient();
        async::runTask(client->auth().signInWithPassword(m_disciplineMaster.email, m_disciplineMaster.password));
        const session::TableQuery clearing = client->from(u"attendance_record"_s)
                                                 .remove()
                                                 .eq(u"student_id"_s, m_summaryPupil)
                                                 .neq(u"on_date"_s, today);
        async::runTask(clearing.execute());
        QJsonArray earlier;
        const QStringList statuses {u"present"_s, u"present"_s, u"late"_s, u"present"_s};
        for (qsizetype day = 0; day < statuses.size(); ++day) {
            earlier.append(QJsonObject {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {u"school_id"_s, marked[u"school_id"].toString()}, {u"student_id"_s, m_summaryPupil},
                {u"sub_class_id"_s, marked[u"sub_class_id"].toString()},
                {u"on_date"_s, QDate::currentDate().addDays(-1 - day).toString(Qt::ISODate)},
                {u"status"_s, statuses[day]}, {u"version"_s, 0}});
        }
        const session::TableQuery writing = client->from(u"attendance_record"_s).insert(earlier);
        async::runTask(writing.execute());
        QVERIFY2(within(60s, [this] { return pupilDays() == u"absent present present late present"_s; }),
            qPrintable(pupilDays()));
    }

    // The principal sees the register read-only, with the school's day.
    void thePrincipalReadsTheRegister()
    {
        signOut();
        const QString home = u"Home shell: wide frame"_s;
        const QString synced = u"[sync] the device holds the server's rows"_s;
        const qsizetype homes = m_app->log().filter(home).size();
        const qsizetype syncs = m_app->log().filter(synced).size();
        signIn(m_principal.code, m_principal.password);
        QVERIFY2(within(30s, [&] { return m_app->log().filter(home).size() > homes; }),
            qPrintable(m_app->log().join(u'\n')));
        // The school's day is read once, when the sheet opens: both devices hold the day's marks first.
        QVERIFY2(within(60s, [&] { return m_app->log().filter(synced).size() > syncs; }),
            qPrintable(m_app->log().join(u'\n')));
        QVERIFY(within(60s, [] { return referenceHolds(u"attendance_record"_s); }));
        QVERIFY(within(60s, [this] { return referenceTile(home::AppSection::attendance) != nullptr; }));
        m_session.comeToRest(u"the home shell"_s);
        openAttendance(u"23-attendance-principal"_s);
        QPushButton* absent = firstRowSegment(u"absent"_s);
        QVERIFY(absent && !absent->isEnabled());
        auto* school = visibleChild<QPushButton>(u"attendanceSchoolWide"_s);
        QVERIFY(school);
        m_display->click(onScreen(school->mapTo(m_reference.get(), school->rect().center())));
        school->click();
        QTRY_VERIFY(visibleChild<QLabel>(u"attendanceSchoolDayTotals"_s));
        expectSameScreen(u"24-school-day"_s, 15000);
        // The sheet closes before the window is signed out for the next step.
        auto* close = visibleChild<QPushButton>(u"attendanceSheetClose"_s);
        QVERIFY(close);
        m_display->click(onScreen(close->mapTo(m_reference.get(), close->rect().center())));
        close->click();
        QTRY_VERIFY(!visibleChild<QLabel>(u"attendanceSchoolDayTotals"_s));

        // The pupil marked absent today, present three earlier days and late one, reads 80% in the class summary.
        QVERIFY(!m_summaryPupil.isEmpty());
        QVERIFY(within(60s, [this] { return pupilDays() == u"absent present present late present"_s; }));
        const QString name = async::runTask(
            local::powerSyncDb->get(
                u"SELECT first_name || ' ' || last_name FROM student WHERE id = ?"_s, {m_summaryPupil}))
                                 .value(0)
                                 .toString();
        auto* summary = visibleChild<QPushButton>(u"attendanceSummaryButton"_s);
        QVERIFY(summary && summary->isEnabled());
        clickBoth(summary);
        QTRY_VERIFY(visibleChild<QWidget>(u"attendanceSummary"_s));
        QLabel* rate = nullptr;
        for (auto* line :
            visibleChild<QWidget>(u"attendanceSummary"_s)->findChildren<QWidget*>(u"attendanceSummaryLine"_s)) {
            auto* shown = line->findChild<QLabel*>(u"attendanceSummaryName"_s);
            if (shown && shown->text() == name)
                rate = line->findChild<QLabel*>(u"attendanceSummaryRate"_s);
        }
        QVERIFY2(rate, qPrintable(name));
        QCOMPARE(rate->text(), u"80%"_s);
        scrolledIntoSight(rate);
        expectSameScreen(u"25-summary"_s, 15000);
        auto* done = visibleChild<QPushButton>(u"attendanceSheetClose"_s);
        QVERIFY(done);
        clickBoth(done);
        QTRY_VERIFY(!visibleChild<QWidget>(u"attendanceSummary"_s));
        signOut();
    }

    // The demonstration school's IT officer generates the whole school's week on the timetable engine page (in the
    // real window alone, so that one device writes it), sees the first class's week, and adds a lesson to one of
    // its empty cells with the mouse and the keyboard; the lesson reaches the server.
    void theItOfficerGeneratesTheWeekAndAddsALesson()
    {
        QVERIFY2(!m_itOfficer.code.isEmpty(), "the demonstration school printed no IT officer with a code");
        // The step before signs the window out, unless it was skipped: both are signed out here.
        const QStringList routes = m_app->log().filter(u"Showing /"_s);
        if (!routes.isEmpty() && !routes.last().endsWith(u"Showing /sign-in"_s))
            QVERIFY(m_session.signOutWindow());
        signOutReference();
        signIn(m_itOfficer.code, m_itOfficer.password);
        QVERIFY(m_app->waitForLog(u"Showing /home"_s, 15s));
        acceptConsent(u"20-it-consent"_s);
        QVERIFY(within(60s, [] { return referenceHolds(u"sub_class"_s); }));
        openSection(home::AppSection::timetable, u"21-timetable-it"_s);
        auto* adjust = visibleChild<QPushButton>(u"timetableAdjust"_s);
        QVERIFY(adjust);
        QTRY_VERIFY_WITH_TIMEOUT(adjust->isEnabled(), 10000);
        clickBoth(adjust);
        expectSameScreen(u"22-engine"_s, 15000);
        auto* generate = visibleChild<QPushButton>(u"timetableGenerate"_s);
        QVERIFY(generate);
        // The button is under the teachers' rows: the page is scrolled down to it, in both.
        scrolledIntoSight(generate);
        m_session.comeToRest(u"the scrolled engine page"_s);
        m_display->click(onScreen(generate->mapTo(m_reference.get(), generate->rect().center())));
        QVERIFY2(m_app->waitForLog(u"Timetable engine: placed "_s, 60s), qPrintable(m_app->log().join(u'\n')));
        qInfo().noquote() << m_app->logLine(u"Timetable engine: placed "_s);
        testing::keepScreenshot(windowPicture(), area, u"23-generated"_s);
        // The reference receives the week from the server before both go back to the timetable.
        QVERIFY(within(60s, [] { return referenceHolds(u"timetable_slot"_s); }));
        m_session.comeToRest(u"the generated week"_s);
        auto* back = visibleChild<QToolButton>(u"timetableAdminBack"_s);
        QVERIFY(back);
        m_display->click(onScreen(back->mapTo(m_reference.get(), back->rect().center())));
        back->click();
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<widgets::TimetableGrid>(u"timetableGrid"_s), 15000);
        expectSameScreen(u"24-week"_s, 15000);

        // The first class's week is full: its Monday first period is freed on the server, and both devices,
        // once they hold the change, show the week again (by teacher, then by class).
        auto* page = visibleChild<timetable::TimetablePage>(u"timetablePage"_s);
        QVERIFY(page && page->state().classId());
        const QString classId = *page->state().classId();
        const std::optional<std::pair<int, int>> empty = std::pair(1, 1);
        const auto client = m_session.newClient();
        async::runTask(client->auth().signInWithPassword(m_itOfficer.email, m_itOfficer.password));
        const session::TableQuery freeing = client->from(u"timetable_slot"_s)
                                                .remove()
                                                .eq(u"sub_class_id"_s, classId)
                                                .eq(u"day_of_week"_s, 1)
                                                .eq(u"period"_s, 1);
        async::runTask(freeing.execute());
        const QString atMonday = u"SELECT COUNT(*) FROM timetable_slot WHERE sub_class_id = '%1' AND day_of_week = 1 "
                                 "AND period = 1"_s.arg(classId);
        QVERIFY(within(30s, [&] { return async::runTask(local::powerSyncDb->get(atMonday)).value(0).toInt() == 0; }));
        m_session.comeToRest(u"the freed week"_s);
        for (const QString& scope : {u"timetableScopeByTeacher"_s, u"timetableScopeByClass"_s}) {
            auto* segment = visibleChild<QPushButton>(scope);
            QVERIFY(segment);
            clickBoth(segment);
            m_session.comeToRest(u"the week "_s + scope);
        }
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<widgets::TimetableGrid>(u"timetableGrid"_s), 15000);
        expectSameScreen(u"24-week-freed"_s, 15000);
        QWidget* cell = visibleChild<widgets::TimetableGrid>(u"timetableGrid"_s)->cellAt(empty->first, empty->second);
        QVERIFY(cell);
        scrolledIntoSight(cell);
        m_session.comeToRest(u"the scrolled week"_s);
        // The sheet opens in both; the reference's shows where the real one's fields are, and is cancelled.
        m_display->click(onScreen(cell->mapTo(m_reference.get(), cell->rect().center())));
        QTest::mouseClick(cell, Qt::LeftButton);
        QLineEdit* room = nullptr;
        QVERIFY(within(10s, [&] { return (room = visibleChild<QLineEdit>(u"lessonRoom"_s)) != nullptr; }));
        expectSameScreen(u"25-cell-dialog"_s, 15000);
        m_display->click(onScreen(room->mapTo(m_reference.get(), room->rect().center())));
        m_display->type(u"Lab 7"_s);
        auto* save = visibleChild<QPushButton>(u"sheetConfirm"_s);
        auto* cancel = visibleChild<QPushButton>(u"sheetCancel"_s);
        QVERIFY(save && cancel);
        m_display->click(onScreen(save->mapTo(m_reference.get(), save->rect().center())));
        cancel->click();

        // The server holds it, written by the IT officer's device.
        QJsonArray rows;
        QVERIFY(within(30s, [&] {
            const session::TableQuery query = client->from(u"timetable_slot"_s)
                                                  .select(u"day_of_week, period"_s)
                                                  .eq(u"sub_class_id"_s, classId)
                                                  .eq(u"room"_s, u"Lab 7"_s);
            rows = async::runTask(query.rows());
            return !rows.isEmpty();
        }));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value(u"day_of_week"_s).toInt(), empty->first);
        QCOMPARE(rows.first().toObject().value(u"period"_s).toInt(), empty->second);
        testing::keepScreenshot(windowPicture(), area, u"26-lesson-added"_s);
        signOut();
    }

    // A teacher of the demonstration school opens the timetable section and sees their own week.
    void aTeacherSeesTheirWeek()
    {
        QVERIFY2(!m_teacher.code.isEmpty(), "the demonstration school printed no teacher with a code");
        signIn(m_teacher.code, m_teacher.password);
        QVERIFY(m_app->waitForLog(u"Showing /home"_s, 15s));
        acceptConsent(u"27-teacher-consent"_s);
        QVERIFY(within(60s, [] { return referenceHolds(u"timetable_slot"_s); }));
        openSection(home::AppSection::timetable, u"28-teacher-week"_s);
        auto* page = visibleChild<timetable::TimetablePage>(u"timetablePage"_s);
        QVERIFY(page);
        QCOMPARE(page->state().scope(), timetable::Scope::mySchedule);
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().cells().isEmpty(), 15000);
        QVERIFY(visibleChild<widgets::TimetableGrid>(u"timetableGrid"_s));
        expectSameScreen(u"28-teacher-week"_s, 15000);
        signOut();
    }

private:
    // Opens the attendance section from the side navigation in both and waits for the first class's register.
    void openAttendance(const QString& screen)
    {
        home::SideNavTile* tile = referenceTile(home::AppSection::attendance);
        QVERIFY(tile);
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY(m_app->waitForLog(u"Home shell: section attendance"_s, 10s));
        QTRY_VERIFY_WITH_TIMEOUT(firstRowSegment(u"absent"_s), 40000);
        // The register stands below the overview: once the real window shows the same page, it is turned down to
        // its first rows, in both.
        expectSameScreen(screen + u"-top"_s, 20000);
        scrolledTo(firstRowSegment(u"absent"_s));
        expectSameScreen(screen, 20000);
    }

    // The statuses of the summary's pupil in the reference's store, newest day first.
    QString pupilDays() const
    {
        const local::ResultSet days = async::runTask(local::powerSyncDb->getAll(
            u"SELECT status FROM attendance_record WHERE student_id = ? ORDER BY on_date DESC"_s, {m_summaryPupil}));
        QStringList statuses;
        for (const local::Row& day : days)
            statuses.append(day[u"status"].toString());
        return statuses.join(u' ');
    }

    QPushButton* firstRowSegment(const QString& status) const
    {
        auto* row = visibleChild<QFrame>(u"attendanceRow"_s);
        return row ? row->findChild<QPushButton*>(u"attendanceSegment_"_s + status) : nullptr;
    }

    void signOut()
    {
        QVERIFY(m_session.signOutWindow());
        signOutReference();
    }

    // The reference's File menu, "Sign out".
    void signOutReference()
    {
        QVERIFY(m_session.signOutReference());
        m_session.comeToRest(u"the sign-in screen"_s);
    }

    // The legal documents' consent of a first sign-in, accepted in both.
    void acceptConsent(const QString& name) { QVERIFY(m_session.acceptConsent(name)); }

    // The section opened from the side navigation in both, and the same screen shown.
    void openSection(home::AppSection section, const QString& name)
    {
        QVERIFY(within(15s, [&] { return referenceTile(section) != nullptr; }));
        QVERIFY2(m_session.open(section), qPrintable(m_app->log().join(u'\n')));
        m_session.comeToRest(u"the section "_s + home::identifier(section));
        expectSameScreen(name, 15000);
    }

    void clickBoth(QAbstractButton* button) { m_session.click(button); }

    template <typename Page> Page* referencePage() const { return m_session.referencePage<Page>(); }

    QImage reference() const { return m_session.referencePicture(); }

    // The reference's side navigation entry of `section`, its foldable group opened when it is inside.
    home::SideNavTile* referenceTile(home::AppSection section) { return m_session.tile(section); }

    template <typename Entry> Entry* scrolledTo(Entry* entry)
    {
        m_session.scrollIntoSight(entry);
        return entry;
    }

    void scrolledIntoSight(QWidget* entry) { m_session.scrollIntoSight(entry); }

    template <typename Widget> Widget* visibleChild(const QString& name) const
    {
        return m_session.visible<Widget>(name);
    }

    QImage windowPicture() const { return m_session.windowPicture(); }
    QPoint onScreen(QPoint inWindow) const { return m_session.onScreen(m_reference, inWindow); }

    void typeIntoBoth(QLineEdit* input, const QString& text) { m_session.typeInto(input, text); }

    // Signs in with these texts in both the real window and the reference.
    void signIn(const QString& identifier, const QString& password) { m_session.enterSignIn(identifier, password); }

    // The real window comes to show what `expected` (by default what the reference shows now) shows; the
    // pictures are kept either way.
    void expectSameScreen(const QString& name, int timeout, std::function<QImage()> expected = {})
    {
        m_session.expectSameScreen(name, std::chrono::milliseconds(timeout), expected);
    }

    RealSession m_session {area};
    // The session's parts, as the steps use them.
    testing::XDisplay* m_display = nullptr;
    testing::BackendProcess* m_backend = nullptr;
    testing::ApplicationProcess* m_app = nullptr;
    QPointer<QWidget> m_reference;
    testing::DemoAccount m_principal;
    testing::DemoAccount m_disciplineMaster;
    testing::DemoAccount m_itOfficer;
    testing::DemoAccount m_teacher;
    QString m_summaryPupil; // the pupil the discipline master marks absent
    QImage m_signInScreen;
    QImage m_home;
};

QTEST_MAIN(TestRealDisplay)
#include "test_real_display.moc"

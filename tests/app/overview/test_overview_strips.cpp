// The six overview strips in a window over a real local database: the figures each shows for a seeded school, the
// figures drawn in the warning colour, the strips that stay hidden, a strip that follows a write, the formats, and
// the strips legible in both languages and both themes.
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "features/overview/presentation/overview_formats.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/overview/presentation/overview_strips_page.h"
#include "l10n/catalogues.h"
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// "Label=value" per tile, "!" after the value when it is drawn in the warning colour.
QStringList shown(const overview::OverviewStripView* view)
{
    // An empty list means that nothing is on screen: the strip reports itself hidden, its view is
    // hidden within the window, or it has no height.
    QStringList tiles;
    if (!view->showsStrip() || !view->isVisibleTo(view->window()) || view->height() == 0)
        return tiles;
    // Labels and values are read from the tiles on screen, while the warning flag comes from the
    // fields behind them, paired by position. value(i) gives a default field when that list is
    // shorter, which avoids reading past its end.
    const QList<widgets::StatTile*> onScreen = view->strip()->tiles();
    const QList<widgets::StatTile::Fields> fields = view->tiles();
    for (int i = 0; i < onScreen.size(); ++i)
        tiles << onScreen[i]->label() + u'=' + onScreen[i]->value() + (fields.value(i).alert ? u"!"_s : QString());
    return tiles;
}

// Odd numbers become 'F' and even ones 'male', so both a short and a long gender spelling are
// counted. students(9) gives five girls and four boys with the ids st1 to st9.
QString students(int count, const QString& status = u"enrolled"_s)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << u"('st%1', 'S', 'Pupil', 'N%1', '%2', '%3')"_s.arg(i).arg(i % 2 ? u"F"_s : u"male"_s, status);
    return u"INSERT INTO student (id, school_id, first_name, last_name, gender, status) VALUES "_s + rows.join(u", "_s);
}

// `year` and `extra` go into the SQL as they are, so the caller writes the quotes: 'y25' with
// them, NULL without. `extra` has to fill two columns, the waived amount and the date of voiding.
QString charge(const QString& id, const QString& student, double amount, const QString& year = u"NULL"_s,
    const QString& extra = u"NULL, NULL"_s)
{
    return u"INSERT INTO student_fee_charge (id, school_id, student_id, academic_year_id, amount, waived_amount, "
           "voided_at) VALUES ('%1', 'S', '%2', %3, %4, %5)"_s.arg(id, student, year, QString::number(amount), extra);
}

// Ids join the class and the position, so a class can be seeded only once in a database. The day
// runs from 1 to 9 and starts again, which keeps the date at two digits: the tenth mark falls on
// 2025-10-01 like the first.
QString attendance(const QString& classId, const QStringList& statuses)
{
    QStringList rows;
    for (int i = 0; i < statuses.size(); ++i)
        rows << u"('%1-%2', 'S', 'st1', '%1', '2025-10-0%3', '%4')"_s.arg(classId).arg(i).arg(i % 9 + 1).arg(
            statuses[i]);
    return u"INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) VALUES "_s
        + rows.join(u", "_s);
}

// Seven applications, six of school S, in every status and gender spelling.
const QString kApplications
    = u"INSERT INTO admission_application (id, school_id, status, gender) VALUES "
      "('a1', 'S', 'accepted', 'F'), ('a2', 'S', 'submitted', 'Female'), "
      "('a3', 'S', 'under_review', 'female'), ('a4', 'S', 'offered', 'M'), "
      "('a5', 'S', 'draft', 'x'), ('a6', 'S', 'rejected', NULL), ('a7', 'T', 'accepted', 'F')"_s;

// School S's row is what brings in the students strip's "Paid up" and "Owing" tiles; a case seeded
// without it expects them to be left out.
const QString kPublishedFees
    = u"INSERT INTO fee_structure (id, school_id, is_published) VALUES ('f1', 'S', 1), ('f2', 'T', 1)"_s;

// Five people: three staff of S, one with two roles, one whose role ended, a parent, one also staff of T.
const QStringList kStaff {u"INSERT INTO person (id, full_name, sex) VALUES ('p1', 'A', 'F'), ('p2', 'B', 'female'), "
                          "('p3', 'C', 'M'), ('p4', 'D', 'F'), ('p5', 'E', 'F')"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 'S', 'p1', 'teacher', 1), ('r2', 'S', 'p1', 'accountant', 1), "
    "('r3', 'S', 'p2', 'principal', 1), ('r4', 'S', 'p3', 'hod', 1), ('r5', 'S', 'p4', 'teacher', 0), "
    "('r6', 'S', 'p5', 'parent', 1), ('r7', 'T', 'p3', 'teacher', 1)"_s};

// Two promotions, one repeat, and two undecided, since NULL and an empty outcome count alike; the
// graduate falls under none of these figures. Of the disciplinary rows only those still 'reported'
// count, and by pupil: s1 has two and makes 1.
const QStringList kPromotion {
    u"INSERT INTO promotion_decision (id, school_id, student_id, outcome) VALUES "
    "('d1', 'S', 's1', 'promote'), ('d2', 'S', 's2', 'promote'), ('d3', 'S', 's3', 'repeat'), "
    "('d4', 'S', 's4', NULL), ('d5', 'S', 's5', ''), ('d6', 'S', 's6', 'graduate')"_s,
    u"INSERT INTO disciplinary_action (id, school_id, student_id, status) VALUES "
    "('x1', 'S', 's1', 'reported'), ('x2', 'S', 's1', 'reported'), ('x3', 'S', 's2', 'sanctioned'), "
    "('x4', 'S', 's3', 'dismissed')"_s};

// 12 pupils, some who left; 5 owe something, the others owe nothing (paid, waived, voided or no charge).
QStringList twelvePupils()
{
    // Nine pupils with a gender less two withdrawn leaves 7 enrolled; the three graduates have no
    // gender, so 5 girls and 4 boys do not add up to 12. Owing are st1, st2 (two charges, one
    // pupil), st3, g1 and st4, who is short by 0.5. st6 paid 60 + 40, st7's charge is waived,
    // st8's is voided, and st5, st9, g2 and g3 have none: 7 paid up. The statements must run in
    // this order, as the update needs the rows before it.
    return {students(9), u"UPDATE student SET status = 'withdrawn' WHERE id IN ('st8', 'st9')"_s,
        u"INSERT INTO student (id, school_id, first_name, last_name, status) VALUES ('g1', 'S', 'A', 'B', "
        "'graduated'), ('g2', 'S', 'C', 'D', 'graduated'), ('g3', 'S', 'E', 'F', 'graduated')"_s,
        charge(u"c1"_s, u"st1"_s, 100), charge(u"c2"_s, u"st2"_s, 100), charge(u"c2b"_s, u"st2"_s, 50),
        charge(u"c3"_s, u"st3"_s, 100), charge(u"c4"_s, u"st4"_s, 100), charge(u"c5"_s, u"g1"_s, 100),
        charge(u"c6"_s, u"st6"_s, 100), charge(u"c7"_s, u"st7"_s, 100, u"NULL"_s, u"100, NULL"_s),
        charge(u"c8"_s, u"st8"_s, 100, u"NULL"_s, u"NULL, '2025-10-01'"_s),
        u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
        "('pa1', 'S', 'p1', 'c6', 60), ('pa2', 'S', 'p2', 'c6', 40), ('pa3', 'S', 'p3', 'c4', 99.5)"_s};
}

// Charges over four years, the current one starting 2025-09-01, two partly paid; the charges' and the
// payments' ids start with `prefix`.
QStringList feesByYear(const QString& prefix)
{
    // The prefix keeps these ids apart from those of twelvePupils(), which already uses c1 to c8,
    // when both are seeded into one database.
    const auto id = [&prefix](const char* name) { return prefix + QString::fromLatin1(name); };
    // Billed is 50,000 + 30,000 + 20,000 + 1,234.5 + 10,000 = 111,234.5, shown as 111K; 30,000 is
    // collected and 81,234.5 left, shown as 81K. s5 paid in full, which leaves s1 to s4 owing.
    // Counted back from the current year, s2 owes for last year and s3 for two years ago. s4's
    // year has no start date, so that debt is in the total but in neither of the year figures.
    return {u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
            "('y25', 'S', '2025/2026', '2025-09-01', 1), ('y24', 'S', '2024/2025', '2024-09-01', 0), "
            "('y23', 'S', '2023/2024', '2023-09-01', 0), ('y00', 'S', 'Undated', NULL, 0), "
            "('y26', 'S', '2026/2027', '2026-09-01', 0)"_s,
        charge(id("1"), u"s1"_s, 50000, u"'y25'"_s), charge(id("2"), u"s2"_s, 30000, u"'y24'"_s),
        charge(id("3"), u"s3"_s, 20000, u"'y23'"_s), charge(id("4"), u"s4"_s, 1234.5, u"'y00'"_s),
        charge(id("5"), u"s5"_s, 10000, u"'y24'"_s),
        u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
        "('%1', 'S', 'p1', '%2', 20000), ('%3', 'S', 'p2', '%4', 10000)"_s.arg(id("-a1"), id("1"), id("-a2"), id("5"))};
}

} // namespace

class TestOverviewStrips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        // Fixes the default locale, so that numbers do not depend on the settings of the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void figures_data()
    {
        // `seed` holds statements to run in order, `strip` the object name of the strip to look at
        // and `tiles` the output expected from shown(). An empty list there means that the strip
        // must stay hidden.
        QTest::addColumn<QStringList>("seed");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QStringList>("tiles");
        const QStringList principal {u"principal"_s};
        const QString other = u"INSERT INTO school (id, name) VALUES ('T', 'Other')"_s;

        // An empty admissions strip still shows its zeros, unlike the attendance strip, which
        // hides when it has nothing to count.
        QTest::newRow("no applications: five zeros")
            << QStringList {} << principal << u"admissionsOverviewStrip"_s
            << QStringList {u"Total=0"_s, u"Admitted=0"_s, u"Awaiting decision=0"_s, u"Female=0"_s, u"Male=0"_s};
        // The application of school T is left out, so 6 of 7 count. Awaiting a decision are
        // 'submitted' and 'under_review'; offered, draft and rejected ones count in the total
        // only. Three spellings make 3 female, and 'x' and NULL belong to neither gender.
        QTest::newRow("applications by status and gender")
            << QStringList {kApplications} << principal << u"admissionsOverviewStrip"_s
            << QStringList {u"Total=6"_s, u"Admitted=1"_s, u"Awaiting decision=2"_s, u"Female=3"_s, u"Male=1"_s};
        const QStringList twelve = twelvePupils();
        QTest::newRow("12 pupils, 5 owing")
            << twelve + QStringList {kPublishedFees} << principal << u"studentsOverviewStrip"_s
            << QStringList {u"Total=12"_s, u"Female=5"_s, u"Male=4"_s, u"Enrolled=7"_s, u"Paid up=7"_s, u"Owing=5!"_s};
        // The pupil list's fee column says "Unknown" for everybody then: the strip claims nobody paid up.
        QTest::newRow("no published fee: no fee figures")
            << twelve << principal << u"studentsOverviewStrip"_s
            << QStringList {u"Total=12"_s, u"Female=5"_s, u"Male=4"_s, u"Enrolled=7"_s};
        // A pupil's charges count together, as the list counts them: one overpaid and one underpaid charge that
        // even out leave nothing owing.
        QTest::newRow("charges count by pupil")
            << QStringList {students(2), kPublishedFees, charge(u"c1"_s, u"st1"_s, 100), charge(u"c2"_s, u"st1"_s, 50),
                   u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES "
                   "('pa1', 'S', 'p1', 'c1', 150)"_s}
            << principal << u"studentsOverviewStrip"_s
            << QStringList {u"Total=2"_s, u"Female=1"_s, u"Male=1"_s, u"Enrolled=2"_s, u"Paid up=2"_s, u"Owing=0"_s};
        // The secretary loses the "Enrolled" tile along with the two fee tiles, even though the
        // seed is the same.
        QTest::newRow("the office sees no fee figures")
            << twelve << QStringList {u"secretary"_s} << u"studentsOverviewStrip"_s
            << QStringList {u"Total=12"_s, u"Female=5"_s, u"Male=4"_s};
        QTest::newRow("a teacher sees no student strip")
            << twelve << QStringList {u"teacher"_s} << u"studentsOverviewStrip"_s << QStringList {};
        // p1, p2 and p3 count; p4's role has ended and p5 is only a parent. p1 is both teacher and
        // accountant, so p1 and p3 (hod) make 2 teaching, and p1 and p2 (principal) make 2
        // administrative, while the total stays at 3.
        QTest::newRow("staff counted once, in both groups")
            << kStaff << principal << u"staffOverviewStrip"_s
            << QStringList {u"Total=3"_s, u"Women=2"_s, u"Teaching=2"_s, u"Administrative=2"_s};
        QTest::newRow("no register marks: hidden")
            << QStringList {other} << principal << u"attendanceOverviewStrip"_s << QStringList {};
        // Only 'present' counts as attendance: 3 of 4 is 75%, and the late mark falls into the 25%
        // absence, which is high enough for a warning.
        QTest::newRow("3 present, 1 late")
            << QStringList {u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1A')"_s,
                   attendance(u"c1"_s, {u"present"_s, u"present"_s, u"late"_s, u"present"_s})}
            << principal << u"attendanceOverviewStrip"_s
            << QStringList {u"Attendance=75%"_s, u"Absence=25%!"_s, u"Marks recorded=4"_s};
        QStringList ninePresent(9, u"present"_s);
        // Nine present and one absent sit exactly on the limit, which has to be passed before the
        // figure is flagged. The class 'gone' has no sub_class row, and its marks are counted all
        // the same.
        QTest::newRow("exactly 10% absence is no warning")
            << QStringList {attendance(u"gone"_s, ninePresent + QStringList {u"absent"_s})} << principal
            << u"attendanceOverviewStrip"_s
            << QStringList {u"Attendance=90%"_s, u"Absence=10%"_s, u"Marks recorded=10"_s};
        QTest::newRow("promotion decisions and open cases")
            << kPromotion << principal << u"promotionOverviewStrip"_s
            << QStringList {u"Promoted=2"_s, u"Not promoted=1!"_s, u"Undecided=2"_s, u"Under disciplinary action=1!"_s};
        QTest::newRow("fees by year, the current one starting 2025-09-01")
            << feesByYear(u"c"_s) << principal << u"feesOverviewStrip"_s
            << QStringList {u"Billed=111K"_s, u"Collected=30K"_s, u"Outstanding=81K!"_s, u"Students paid up=1"_s,
                   u"Students owing=4!"_s, u"Owing last year=1"_s, u"Owing 2+ years=1!"_s};
    }
    void figures()
    {
        QFETCH(QStringList, seed);
        QFETCH(QStringList, roles);
        QFETCH(QString, strip);
        QFETCH(QStringList, tiles);
        testing::LocalDatabaseFixture database;
        // All rows are in place before the page is built, so its first read sees the finished
        // school. The order of the list is kept because some statements update rows inserted by
        // earlier ones.
        for (const QString& statement : seed)
            database.execute(statement);
        // Declared after the database and before the window. Locals are destroyed in reverse, so
        // the widgets go first, then the scope and last the database.
        state::ProviderScope scope;
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new overview::OverviewStripsPage(u"S"_s, roles, &window));
        window.resize(1200, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* view = window.findChild<overview::OverviewStripView*>(strip);
        QVERIFY(view);
        // The figures arrive after the window is shown, so the comparison is repeated until they
        // match or the time runs out.
        QTRY_COMPARE(shown(view), tiles);
        // A hidden strip must not leave a gap on the page either.
        if (tiles.isEmpty())
            QCOMPARE(view->height(), 0);
    }

    // The attendance strip appears with the first register saved, and its classes are listed lowest first.
    void attendanceFollowsTheRegister()
    {
        testing::LocalDatabaseFixture database;
        database.execute(u"INSERT INTO sub_class (id, school_id, name) VALUES ('a', 'S', 'Form 1A'), "
                         "('b', 'S', 'Form 1B')"_s);
        state::ProviderScope scope;
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* strip = new overview::AttendanceOverviewStrip(u"S"_s, &window);
        layout->addWidget(strip);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!strip->showsStrip());
        // Written while the strip is already open, so the figures below can only come from the
        // strip following the database.
        database.execute(attendance(u"a"_s, {u"present"_s, u"present"_s, u"present"_s, u"present"_s, u"absent"_s}));
        database.execute(attendance(u"b"_s, {u"present"_s, u"absent"_s}));
        database.execute(attendance(u"gone"_s, {u"present"_s}));
        // Present are 4 of 5, 1 of 2 and 1 of 1, together 6 of 8, which is 75%. The rate is taken
        // over the marks and is not an average of the three class rates.
        QTRY_COMPARE(shown(strip), (QStringList {u"Attendance=75%"_s, u"Absence=25%!"_s, u"Marks recorded=8"_s}));
        QStringList lines;
        for (const auto& line : strip->classLines())
            lines << line.className + u' ' + line.rate + (line.warning ? u"!"_s : QString());
        // Form 1B's 50% is flagged and Form 1A's 80% is not. The last line starts with a space
        // because the class 'gone' has no sub_class row and so no name.
        QCOMPARE(lines, (QStringList {u"Form 1B 50%!"_s, u"Form 1A 80%"_s, u" 100%"_s}));
        QVERIFY(strip->findChild<QWidget*>(u"attendanceByClass"_s)->isVisible());
    }

    // Every strip of a school that fills them all, wide and narrow, in both languages and both themes, judged
    // one screenful at a time down the page.
    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        testing::LocalDatabaseFixture database;
        // The fee charges take the prefix "y" here, since "c" would clash with the charge ids of
        // twelvePupils().
        QStringList school = twelvePupils() + kStaff + kPromotion + feesByYear(u"y"_s);
        school << kApplications << kPublishedFees
               << u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1A'), ('c2', 'S', 'Form 1B')"_s
               << attendance(u"c1"_s, {u"present"_s, u"present"_s, u"late"_s, u"present"_s})
               << attendance(u"c2"_s, {u"present"_s, u"absent"_s});
        for (const QString& statement : std::as_const(school))
            database.execute(statement);
        state::ProviderScope scope;
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new overview::OverviewStripsPage(u"S"_s, {u"principal"_s}, &window));
        window.resize(width, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<overview::OverviewStripView*> strips = window.findChildren<overview::OverviewStripView*>();
        QCOMPARE(strips.size(), 6);
        // Waits for all six strips: one that appeared later would move the others during the
        // pictures.
        QTRY_VERIFY(std::all_of(strips.begin(), strips.end(), [](auto* strip) { return strip->showsStrip(); }));
        QVERIFY(testing::cameToRest(&window));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QScrollBar* bar = window.findChild<QScrollArea*>()->verticalScrollBar();
        // setValue() stops at the maximum, so the last step shows the end of the page and ends the
        // loop. With a page step of 900 and a maximum of 1500 the positions are 0, 900 and 1500. A
        // page that fits the window still gets one picture, because the check comes last.
        for (int screenful = 0;; ++screenful) {
            bar->setValue(screenful * bar->pageStep());
            testing::settle();
            const QImage image = testing::grabWidget(&window);
            // The colour count is asked of the first screenful only; further down a picture may
            // hold little more than the end of a strip.
            QVERIFY(screenful > 0 || testing::distinctColours(image) > 8);
            // The number of the screenful goes into the name, so that pictures of one data row do
            // not replace each other.
            QVERIFY(!testing::keepScreenshot(image, u"overview"_s, tag + u'-' + QString::number(screenful)).isEmpty());
            QUILLORA_VERIFY_LEGIBLE(&window, u"overview strips "_s + QString::number(screenful));
            if (bar->value() >= bar->maximum())
                break;
        }
    }

    // The strips shown in the light theme, then the theme switched to dark while they are open (as the View menu
    // does, the program always starting light): the warning figures take the dark theme's error colour and stay
    // legible, and again once back to light.
    void warningFiguresFollowAThemeSwitch()
    {
        testing::LocalDatabaseFixture database;
        QStringList school = twelvePupils() + kPromotion + feesByYear(u"y"_s);
        school << kPublishedFees;
        for (const QString& statement : std::as_const(school))
            database.execute(statement);
        state::ProviderScope scope;
        QWidget window;
        scope.attach(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new overview::OverviewStripsPage(u"S"_s, {u"principal"_s}, &window);
        layout->addWidget(page);
        window.resize(1280, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* fees = window.findChild<overview::OverviewStripView*>(u"feesOverviewStrip"_s);
        QVERIFY(fees);
        // Waits until at least one warning figure is on screen; without it the theme switch would
        // have nothing to show.
        QTRY_VERIFY(shown(fees).join(u' ').contains(u'!'));
        // Dark comes first because the window was built in light. Ending on light also restores
        // the theme set in initTestCase() for the tests that follow.
        for (const theme::ThemeMode mode : {theme::ThemeMode::dark, theme::ThemeMode::light}) {
            theme::applyTheme(mode);
            // Colours are judged only after motion has ended, so that a state halfway between two
            // themes is not measured.
            QVERIFY(testing::cameToRest(&window));
            QUILLORA_VERIFY_LEGIBLE(&window,
                mode == theme::ThemeMode::dark ? u"strips switched to dark"_s : u"strips switched back to light"_s);
        }
    }

    void formats()
    {
        // 12.5% is rounded up to 13%.
        QCOMPARE(l10n::AppLocalizationsEn().shareText(0.125), u"13%"_s);
        QCOMPARE(l10n::AppLocalizationsEn().shareText(1), u"100%"_s);
        // French puts a no-break space before the percent sign and, in the next check, before the
        // colon, so neither can wrap onto a line of its own.
        QCOMPARE(l10n::AppLocalizationsFr().shareText(0), u"0\u00a0%"_s);
        QCOMPARE(l10n::AppLocalizationsFr().labelledText(u"Classe"_s, u"2A"_s), u"Classe\u00a0: 2A"_s);
        // An empty value leaves no space after the colon.
        QCOMPARE(l10n::AppLocalizationsEn().labelledText(u"Class"_s, {}), u"Class:"_s);
        // Up to 9,999 a count is written out with its grouping; from 10,000 it is shortened. The
        // size decides and not the sign, so -10,000 becomes -10K.
        QCOMPARE(overview::countText(9999, u"en"_s), u"9,999"_s);
        QCOMPARE(overview::countText(10000, u"en"_s), u"10K"_s);
        QCOMPARE(overview::countText(-10000, u"en"_s), u"-10K"_s);
        // Halves are rounded away from zero: 1234.5 gives 1,235 and -0.5 gives -1. Rounding halves
        // to the even number would give 1,234 and 0.
        QCOMPARE(overview::moneyText(1234.5, u"en"_s), u"1,235"_s);
        QCOMPARE(overview::moneyText(-0.5, u"en"_s), u"-1"_s);
    }
};

QTEST_MAIN(TestOverviewStrips)
#include "test_overview_strips.moc"

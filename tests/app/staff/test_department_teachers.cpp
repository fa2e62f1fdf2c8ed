// A head of department's Teachers section: the teachers of the department's subjects (holding the subject), the
// periods their registers evidence between two dates (each period of a day once, extra when any register of it
// is), the hours at the school's period length, the period's totals, the teacher sheet, and the page in both
// languages, both widths and both themes.
#include "app/classes/classes_fixture.h"

#include "core/widgets/overview_strip.h"
#include "features/staff/data/department_staff_repository.h"
#include "features/staff/data/teacher_hours_repository.h"
#include "features/staff/presentation/department_teachers_page.h"
#include "features/staff/presentation/teachers_section.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;
using domain::staff::TeacherHours;

namespace {

// Mo (P-me) heads Sciences (Maths, Biology). Ann teaches Maths in 1A and Biology in 2A; Bob Maths in 2A and
// Drawing (Arts) in 1A; Cat is given Biology in 1A without holding it; Dee holds Biology and teaches it in 2A, and
// has taken no register. Periods last 40 minutes.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language, tt_period_minutes) VALUES ('S', 'Lycée de Bonabéri', 'en', 40)"_s,
    u"INSERT INTO person (id, full_name, school_email, phone) VALUES ('P-me', 'Mo Etoa', NULL, NULL), "
    "('ann', 'Ann Abena', 'ann@school.test', '+237600000001'), ('bob', 'Bob Biya', NULL, NULL), "
    "('cat', 'Cat Chi', NULL, NULL), ('dee', 'Dee Dua', NULL, NULL)"_s,
    u"INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('dsci', 'S', 'Sciences', 'P-me'), "
    "('darts', 'S', 'Arts', NULL)"_s,
    u"INSERT INTO subject (id, school_id, name, department_id) VALUES ('maths', 'S', 'Maths', 'dsci'), "
    "('bio', 'S', 'Biology', 'dsci'), ('art', 'S', 'Drawing', 'darts')"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1A'), ('c2', 'S', 'Form 2A')"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
    "('o1', 'S', 'maths', 'c1', 'ann'), ('o2', 'S', 'bio', 'c2', 'ann'), ('o3', 'S', 'maths', 'c2', 'bob'), "
    "('o4', 'S', 'art', 'c1', 'bob'), ('o5', 'S', 'bio', 'c1', 'cat'), ('o6', 'S', 'bio', 'c2', 'dee'), "
    "('o7', 'S', 'maths', 'c1', NULL)"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'ann', 'maths'), "
    "('ts2', 'S', 'ann', 'bio'), ('ts3', 'S', 'bob', 'maths'), ('ts4', 'S', 'bob', 'art'), ('ts5', 'S', 'dee', 'bio')"_s,
};

// The registers: one row per pupil of the lesson.
QStringList registers()
{
    QStringList rows;
    int n = 0;
    const auto add = [&](const QString& teacher, const QString& klass, const QString& subject, const QString& day,
                         int period, int extra) {
        for (const char* pupil : {"p1", "p2"})
            rows << u"('r%1', 'S', '%2', '%3', '%4', '%5', '%6', %7, %8, 'present')"_s.arg(n++)
                        .arg(QString::fromLatin1(pupil), klass, subject, teacher, day)
                        .arg(period)
                        .arg(extra);
    };
    // Ann: periods 1 and 2 from Monday 2 to Friday 6 March, ten periods; on Monday's period 2 she also took
    // Form 2A's register, marked extra.
    for (int day = 2; day <= 6; ++day) {
        for (int period = 1; period <= 2; ++period)
            add(u"ann"_s, u"c1"_s, u"maths"_s, u"2026-03-0%1"_s.arg(day), period, 0);
    }
    add(u"ann"_s, u"c2"_s, u"bio"_s, u"2026-03-02"_s, 2, 1);
    // Bob: three periods of Drawing (another department's subject) on Tuesday, one the week before.
    for (int period = 1; period <= 3; ++period)
        add(u"bob"_s, u"c1"_s, u"art"_s, u"2026-03-03"_s, period, 0);
    add(u"bob"_s, u"c2"_s, u"maths"_s, u"2026-02-27"_s, 1, 0);
    // Cat's registers do not list her.
    add(u"cat"_s, u"c1"_s, u"bio"_s, u"2026-03-04"_s, 4, 0);
    return {u"INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, "
            "teacher_person_id, on_date, period, is_extra, status) VALUES "_s
        + rows.join(u", "_s)};
}

QStringList sorted(const QString& joined)
{
    QStringList parts = joined.split(u',');
    parts.sort();
    return parts;
}

} // namespace

class TestDepartmentTeachers : public QObject {
    Q_OBJECT

    PrintingScreens m_printing;

private Q_SLOTS:
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed(registers());
    }
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void countsTheRegistersOfTheDepartmentsTeachers()
    {
        const QList<TeacherHours> rows = hours(u"2026-03-02"_s, u"2026-03-06"_s);
        QCOMPARE(rows.size(), 3);
        const TeacherHours& ann = rows[0];
        QCOMPARE(ann.name, u"Ann Abena"_s);
        QCOMPARE(ann.periods, 10);
        QCOMPARE(ann.extraPeriods, 1);
        QCOMPARE(ann.minutesPerPeriod, 40);
        QCOMPARE(sorted(ann.subjects), (QStringList {u"Biology"_s, u"Maths"_s}));
        QCOMPARE(sorted(ann.classes), (QStringList {u"Form 1A"_s, u"Form 2A"_s}));
        QCOMPARE(ann.lastRegister, std::optional(u"2026-03-06"_s));
        QCOMPARE(ann.email, std::optional(u"ann@school.test"_s));
        // Bob's Drawing registers count; the department's subjects alone are named.
        QCOMPARE(rows[1], (TeacherHours {u"Bob Biya"_s, 3, 0, 40, u"Maths"_s, u"Form 2A"_s, u"2026-03-03"_s}));
        QCOMPARE(rows[2], (TeacherHours {u"Dee Dua"_s, 0, 0, 40, u"Biology"_s, u"Form 2A"_s}));
        // Both ends of the range count.
        QCOMPARE(hours(u"2026-02-27"_s, u"2026-03-02"_s).value(1).periods, 1);
        QCOMPARE(hours(u"2026-03-06"_s, u"2026-03-06"_s).value(0).periods, 2);
        // A department without teachers, a school without a period length.
        QVERIFY(async::runTask(
                    staff::TeacherHoursRepository().forDepartment(u"darts"_s, u"2026-03-02"_s, u"S"_s, u"2026-03-06"_s))
                    .value(0)
                    .name
            == u"Bob Biya"_s);
        seed({u"UPDATE school SET tt_period_minutes = 0"_s});
        QCOMPARE(async::runTask(staff::TeacherHoursRepository().periodMinutes(u"S"_s)), 45);
    }

    void findsTheDepartmentsAPersonHeads()
    {
        const staff::DepartmentStaffRepository departments;
        QCOMPARE(async::runTask(departments.headedBy(u"P-me"_s, u"S"_s)),
            (QList<staff::HeadedDepartment> {{u"dsci"_s, u"Sciences"_s}}));
        QVERIFY(async::runTask(departments.headedBy(std::nullopt, u"S"_s)).isEmpty());
        QVERIFY(async::runTask(departments.headedBy(u"ann"_s, u"S"_s)).isEmpty());
    }

    void theSectionShowsAHeadTheirDepartment_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("en") << false;
        QTest::newRow("fr") << true;
    }
    void theSectionShowsAHeadTheirDepartment()
    {
        QFETCH(bool, french);
        const Language language(french);
        show({u"teacher"_s, u"hod"_s}, 1280);
        QTRY_VERIFY(!m_page->loading());
        // This week by default, with no registers in it: the teachers with nothing taken.
        QCOMPARE(m_page->rows().size(), 3);
        QVERIFY(!m_page->findChild<QWidget*>(u"deptTeachersDepartmentPicker"_s)); // one department only
        dates(u"2026-03-02"_s, u"2026-03-06"_s);
        QTRY_COMPARE(m_page->rows().value(0).periods, 10);
        QCOMPARE(tileValues(), (QStringList {u"3"_s, u"13"_s, french ? u"8,7"_s : u"8.7"_s, u"1"_s}));
        QTRY_VERIFY(visibleCell(french ? u"6,7"_s : u"6.7"_s));
        QVERIFY(visibleCell(u"2,0"_s) == french);

        // Ann's sheet: her ten periods of 40 minutes, the extra one, her contacts.
        tapRow(u"Ann Abena"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(sheet);
        QStringList lines;
        for (auto* label : sheet->findChildren<QLabel*>())
            lines << label->text();
        QVERIFY2(lines.contains(french ? u"6,7"_s : u"6.7"_s), qPrintable(lines.join(u" | "_s)));
        QVERIFY(lines.contains(french ? u"Périodes supplémentaires"_s : u"Extra periods"_s));
        QVERIFY(lines.contains(u"+237600000001"_s));
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"deptTeacherSheetClose"_s), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());

        // Dee has taken none: counted under "No registers", "Never taken" in her sheet, no extra line.
        tapRow(u"Dee Dua"_s);
        sheet = openSheet(m_window.get());
        lines.clear();
        for (auto* label : sheet->findChildren<QLabel*>())
            lines << label->text();
        QVERIFY2(lines.contains(french ? u"Jamais fait"_s : u"Never taken"_s), qPrintable(lines.join(u" | "_s)));
        QVERIFY(!lines.contains(french ? u"Périodes supplémentaires"_s : u"Extra periods"_s));
        sheet->dismiss();
    }

    void twoDepartmentsOfferAPickerAndNoneSaysSo()
    {
        seed({u"UPDATE department SET hod_person_id = 'P-me'"_s});
        show({u"teacher"_s, u"hod"_s}, 1280);
        QTRY_VERIFY(!m_page->loading());
        // Arts comes first by name.
        QCOMPARE(m_page->departments().size(), 2);
        QTRY_VERIFY(visibleChild(u"deptTeachersDepartmentPicker"_s));
        QCOMPARE(m_page->rows().size(), 1);
        QCOMPARE(m_page->rows().value(0).name, u"Bob Biya"_s);
        m_page->chooseDepartment(u"dsci"_s);
        QTRY_COMPARE(m_page->rows().size(), 3);

        seed({u"UPDATE department SET hod_person_id = NULL"_s});
        show({u"teacher"_s, u"hod"_s}, 1280);
        QTRY_VERIFY(visibleChild(u"deptTeachersNoDepartment"_s));
    }

    void theTeachersSectionChoosesByRole()
    {
        m_scope = scopeFor({u"teacher"_s, u"hod"_s});
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        auto* section = new staff::TeachersSection([](std::unique_ptr<QWidget>) {}, m_window.get());
        QVERIFY(qobject_cast<staff::DepartmentTeachersPage*>(section->shownPage()));
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        show({u"teacher"_s, u"hod"_s}, width);
        QTRY_VERIFY(!m_page->loading());
        dates(u"2026-03-02"_s, u"2026-03-06"_s);
        QTRY_VERIFY(!m_page->loading() && m_page->rows().value(0).periods == 10);
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"department-teachers"_s, QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"department-teachers"_s);
    }

private:
    static QList<TeacherHours> hours(const QString& from, const QString& to)
    {
        return async::runTask(staff::TeacherHoursRepository().forDepartment(u"dsci"_s, from, u"S"_s, to));
    }
    void show(QStringList roles, int width)
    {
        m_page = nullptr;
        m_window.reset();
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new staff::DepartmentTeachersPage(m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Types the range and reads again, as closing a date picker does.
    void dates(const QString& from, const QString& to)
    {
        m_page->findChild<QLineEdit*>(u"deptTeachersFromField"_s)->setText(from);
        m_page->findChild<QLineEdit*>(u"deptTeachersToField"_s)->setText(to);
        m_page->refresh();
    }
    QStringList tileValues() const
    {
        QStringList values;
        if (auto* strip = m_page->findChild<widgets::OverviewStrip*>(u"deptTeachersOverview"_s)) {
            for (widgets::StatTile* tile : strip->tiles())
                values << tile->value();
        }
        return values;
    }
    QWidget* visibleChild(const QString& name) const
    {
        for (auto* widget : m_page->findChildren<QWidget*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // Whether a shown cell of the table reads `text`.
    bool visibleCell(const QString& text) const { return testing::tableTexts(m_page).contains(text); }
    void tapRow(const QString& name) { QVERIFY2(testing::clickTableRow(m_page, name), qPrintable(name)); }

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    staff::DepartmentTeachersPage* m_page = nullptr;
};

QTEST_MAIN(TestDepartmentTeachers)
#include "test_department_teachers.moc"

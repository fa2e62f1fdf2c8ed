// The department's teachers in the real program on an X server of its own, driven by X input: a head of
// department of the demonstration school opens the Teachers section and finds the teachers of the department's
// subjects; with the school year's first day typed into "From" (the picker opened and closed reads again) the
// table counts the periods their registers evidence, at the school's period length.
#include "real_session.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/date_field.h"
#include "core/widgets/overview_strip.h"
#include "features/staff/presentation/department_teachers_page.h"
#include "support/legibility/legibility.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

class TestRealTeacherHours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        // A head of department who may not see all staff.
        m_hod = m_session.account(u"hod"_s,
            {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s, u"secretary"_s, u"accountant"_s});
        QVERIFY(!m_hod.email.isEmpty());
    }

    void theHeadOfDepartmentSeesTheirTeachersHours()
    {
        QVERIFY(m_session.signInAs(m_hod));
        expectSameScreen(u"00-hod-home"_s);
        QVERIFY(RealSession::within(30s, [this] { return m_session.tile(home::AppSection::teachers) != nullptr; }));
        QVERIFY(m_session.open(home::AppSection::teachers));

        // This week's hours of the department's teachers.
        staff::DepartmentTeachersPage* page = nullptr;
        QVERIFY(RealSession::within(30s, [&] {
            return (page = m_session.visible<staff::DepartmentTeachersPage>(u"departmentTeachersPage"_s))
                && !page->loading() && !page->rows().isEmpty();
        }));
        QVERIFY(!page->departments().isEmpty());
        expectSameScreen(u"01-this-week"_s);

        // From the start of the school year: the demonstration registers of September and October count.
        const QDate today = QDate::currentDate();
        const int startYear = today.month() >= 9 ? today.year() : today.year() - 1;
        auto* from = m_session.visible<QLineEdit>(u"deptTeachersFromField"_s);
        QVERIFY(from);
        m_session.typeInto(from, u"%1-09-01"_s.arg(startYear));
        auto* pick = from->parentWidget()->findChild<widgets::DatePickerButton*>();
        QVERIFY(pick);
        m_session.click(pick);
        widgets::AppSheet* picker = nullptr;
        QVERIFY(RealSession::within(10s, [&] { return (picker = sheet()) != nullptr; }));
        expectSameScreen(u"02-date-picker"_s);
        m_session.display().key(u"Escape"_s);
        picker->dismiss();
        QVERIFY(RealSession::within(30s, [&] {
            if (page->loading() || sheet())
                return false;
            for (const auto& row : page->rows()) {
                if (row.periods > 0)
                    return true;
            }
            return false;
        }));
        auto* strip = m_session.visible<widgets::OverviewStrip>(u"deptTeachersOverview"_s);
        QVERIFY(strip);
        QCOMPARE(strip->tiles().value(0)->value(), QString::number(page->rows().size()));
        QVERIFY(strip->tiles().value(1)->value().toInt() > 0);
        expectSameScreen(u"03-since-september"_s);
    }

private:
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    static widgets::AppSheet* sheet()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<widgets::AppSheet*>(); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    RealSession m_session {u"real-teacher-hours"_s};
    testing::DemoAccount m_hod;
};

QTEST_MAIN(TestRealTeacherHours)
#include "test_real_teacher_hours.moc"

// The grade browser in the real program on an X server of its own, driven by X input: a class master of the
// demonstration school opens the grades section, turns to "By student", types part of a pupil's name of their
// class, picks the pupil and sees the marks per subject.
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/widgets/paginated_table.h"
#include "data/local/power_sync_db.h"
#include "features/assessment/domain/student_grades.h"
#include "support/legibility/legibility.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

class TestRealStudentGrades : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        m_master = m_session.account(
            u"class_master"_s, {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s, u"hod"_s});
        QVERIFY(!m_master.email.isEmpty());
    }

    void aClassMasterLooksAPupilUpByName()
    {
        QVERIFY(m_session.signInAs(m_master));
        // A pupil of the class the signed-in class master leads.
        const auto pupil = async::runTask(local::powerSyncDb->getOptional(
            u"SELECT s.id, s.last_name FROM student s JOIN sub_class c ON c.id = s.current_sub_class_id JOIN person p "
            "ON p.id = c.class_master_person_id WHERE p.email = ? ORDER BY s.last_name LIMIT 1"_s,
            {m_master.email}));
        QVERIFY(pupil);
        const QString pupilId = (*pupil)[u"id"].toString();
        const QString part = (*pupil)[u"last_name"].toString().left(4).toLower();

        // The real window settles on the home shell before its side navigation is used.
        expectSameScreen(u"00-home"_s);
        QVERIFY(m_session.open(home::AppSection::grades));
        QWidget* byStudent = nullptr;
        QVERIFY(RealSession::within(
            30s, [&] { return (byStudent = m_session.visible<QWidget>(u"gradesByStudentTab"_s)); }));
        m_session.click(byStudent);
        QLineEdit* search = nullptr;
        QVERIFY(RealSession::within(
            20s, [&] { return (search = m_session.visible<QLineEdit>(u"gradesStudentSearch"_s)); }));
        expectSameScreen(u"01-by-student"_s);

        m_session.click(search);
        m_session.display().type(part);
        QTest::keyClicks(search, part);
        QWidget* match = nullptr;
        QVERIFY(RealSession::within(10s, [&] {
            for (auto* tile : m_session.reference()->findChildren<QWidget*>(u"gradesStudentMatch"_s))
                if (tile->isVisible() && tile->property("studentId").toString() == pupilId)
                    return (match = tile) != nullptr;
            return false;
        }));
        expectSameScreen(u"02-matches"_s);
        m_session.click(match);

        QWidget* table = nullptr;
        QVERIFY(
            RealSession::within(60s, [&] { return (table = m_session.visible<QWidget>(u"gradesStudentTable"_s)); }));
        const auto& subjects = static_cast<widgets::PaginatedTable<assessment::SubjectSummary>*>(table)->rows();
        QVERIFY(!subjects.isEmpty());
        QVERIFY(std::any_of(subjects.begin(), subjects.end(),
            [](const assessment::SubjectSummary& subject) { return subject.average.has_value(); }));
        QVERIFY(RealSession::within(60s, [&] { return m_session.visible<QWidget>(u"gradesStudentStrip"_s); }));
        expectSameScreen(u"03-marks-per-subject"_s);
    }

private:
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    RealSession m_session {u"real-student-grades"_s};
    testing::DemoAccount m_master;
};

QTEST_MAIN(TestRealStudentGrades)
#include "test_real_student_grades.moc"

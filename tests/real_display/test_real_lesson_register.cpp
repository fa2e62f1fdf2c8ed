// The lesson register in the real program on an X server of its own, driven by X input: a teacher of the
// demonstration school takes the register of the lesson the timetable gives them now, with the mouse in the real
// window alone (the reference, signed in as the same teacher, receives the rows from the server); then the head of
// the lesson's department opens the lesson statistics and finds the class. The lesson is put on the timetable on
// the server first, as the school's principal would (the demonstration school has no timetable).
#include "real_session.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/session/table_query.h"
#include "core/utils/uuid.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/attendance/domain/lesson_records.h"
#include "features/attendance/presentation/class_attendance_page.h"
#include "features/attendance/presentation/class_stats_page.h"
#include "support/legibility/legibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::RealSession;

namespace {

// A lesson of the teacher, put on today's timetable.
struct Lesson {
    QString teacherEmail;
    QString teacherId;
    QString className;
    QString subjectName;
    int period = 0;
};

// The roles that are only a teacher's: no leading role, no department.
bool onlyTeaches(const QString& roles)
{
    const QStringList held = roles.split(u',');
    return held.contains(u"teacher"_s) && std::none_of(held.cbegin(), held.cend(), [](const QString& role) {
        return QStringList {
            u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s, u"hod"_s, u"discipline_master"_s}
            .contains(role);
    });
}

QCoro::Task<QJsonArray> rowsOf(session::TableQuery query)
{
    auto reading = query.rows();
    co_return co_await reading;
}

// Signed in as `principal`: an offering of a subject of the department `hodEmail` heads, taught by one of the
// teachers among `teachers`, timetabled today at the period of the hour.
QCoro::Task<std::optional<Lesson>> timetableALesson(
    QString url, QString key, testing::DemoAccount principal, QString hodEmail, QStringList teachers)
{
    session::BackendClient client(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto initializing = client.initialize();
    co_await initializing;
    auto signingIn = client.auth().signInWithPassword(principal.email, principal.password);
    co_await signingIn;
    auto findingHod = rowsOf(client.from(u"person"_s).select(u"id"_s).eq(u"email"_s, hodEmail).limit(1));
    const QJsonArray hod = co_await findingHod;
    auto findingDepartments
        = rowsOf(client.from(u"department"_s).select(u"id"_s).eq(u"hod_person_id"_s, hod.at(0)[u"id"].toString()));
    const QJsonArray departments = co_await findingDepartments;
    QVariantList departmentIds;
    for (const QJsonValue& row : departments)
        departmentIds << row[u"id"].toString();
    auto findingSubjects = rowsOf(client.from(u"subject"_s).select(u"id,name"_s).in(u"department_id"_s, departmentIds));
    const QJsonArray subjects = co_await findingSubjects;
    for (const QJsonValue& subject : subjects) {
        auto findingOfferings = rowsOf(client.from(u"subject_offering"_s)
                                           .select(u"school_id,sub_class_id,teacher_person_id"_s)
                                           .eq(u"subject_id"_s, subject[u"id"].toString()));
        const QJsonArray offerings = co_await findingOfferings;
        for (const QJsonValue& offering : offerings) {
            auto findingTeacher = rowsOf(client.from(u"person"_s)
                                             .select(u"email"_s)
                                             .eq(u"id"_s, offering[u"teacher_person_id"].toString())
                                             .limit(1));
            const QJsonArray teacher = co_await findingTeacher;
            const QString email = teacher.at(0)[u"email"].toString();
            if (!teachers.contains(email))
                continue;
            auto findingClass = rowsOf(
                client.from(u"sub_class"_s).select(u"name"_s).eq(u"id"_s, offering[u"sub_class_id"].toString()));
            const QJsonArray klass = co_await findingClass;
            Lesson lesson {email, offering[u"teacher_person_id"].toString(), klass.at(0)[u"name"].toString(),
                subject[u"name"].toString(), std::clamp(QTime::currentTime().hour() - 7, 1, 8)};
            auto inserting
                = client.from(u"timetable_slot"_s)
                      .insert(
                          QJsonObject {{u"id"_s, utils::newUuid()}, {u"school_id"_s, offering[u"school_id"].toString()},
                              {u"sub_class_id"_s, offering[u"sub_class_id"].toString()},
                              {u"subject_id"_s, subject[u"id"].toString()}, {u"teacher_person_id"_s, lesson.teacherId},
                              {u"day_of_week"_s, QDate::currentDate().dayOfWeek()}, {u"period"_s, lesson.period},
                              {u"version"_s, 0}})
                      .execute();
            co_await inserting;
            co_return lesson;
        }
    }
    co_return std::nullopt;
}

} // namespace

class TestRealLessonRegister : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_session.start(), "the server, the reference or the program did not start");
        const testing::DemoAccount principal = m_session.account(u"principal"_s);
        m_hod = m_session.account(u"hod"_s, {u"principal"_s, u"vice_principal"_s, u"proprietor"_s, u"school_it"_s});
        QStringList teachers;
        for (const testing::DemoAccount& account : m_session.accounts()) {
            if (onlyTeaches(account.roles))
                teachers << account.email;
        }
        QVERIFY(!principal.email.isEmpty() && !m_hod.email.isEmpty() && !teachers.isEmpty());
        const std::optional<Lesson> lesson = async::runTask(timetableALesson(
            m_session.backend().url(), m_session.backend().publicKey(), principal, m_hod.email, teachers));
        QVERIFY2(lesson, "no teacher of the head of department's subjects has an account");
        m_lesson = *lesson;
        for (const testing::DemoAccount& account : m_session.accounts()) {
            if (account.email == m_lesson.teacherEmail)
                m_teacher = account;
        }
    }

    void aTeacherTakesTheRegisterOfTheirLessonWithTheMouse()
    {
        QVERIFY(m_session.signInAs(m_teacher));
        openAttendance(u"00-teacher-home"_s);
        // A teacher starts on the lesson register.
        QWidget* picker = nullptr;
        const bool shown = RealSession::within(
            30s, [&] { return (picker = m_session.visible<QWidget>(u"classAttendanceLesson"_s)); });
        expectSameScreen(u"01-lesson-register"_s);
        QVERIFY(shown);
        QVERIFY(m_session.visible<attendance::ClassAttendancePage>(u"classAttendancePage"_s));

        const QString label
            = m_lesson.className + u" · "_s + m_lesson.subjectName + u" · Period "_s + QString::number(m_lesson.period);
        m_session.click(picker);
        QWidget* entry = nullptr;
        QVERIFY2(
            RealSession::within(10s, [&] { return (entry = dropdownEntry(label)) != nullptr; }), qPrintable(label));
        clickOutside(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QList<QCheckBox*> ticks;
        QVERIFY(RealSession::within(20s, [&] {
            ticks = rollTicks();
            return !ticks.isEmpty();
        }));
        expectSameScreen(u"02-roll"_s);

        // The first pupil ticked away and the register saved, in the real window alone.
        auto* save = m_session.visible<QPushButton>(u"classAttendanceSave"_s);
        QVERIFY(save && save->isEnabled());
        const QImage unticked = m_session.windowPicture();
        clickOutside(ticks.first());
        QVERIFY2(m_session.answered(unticked, u"the first pupil ticked away"_s), "the tick did not show");
        scrolledTo(save);
        clickOutside(save);
        const QString saved = u"SELECT COUNT(*) AS n FROM class_attendance_record WHERE on_date = '"_s
            + QDate::currentDate().toString(Qt::ISODate) + u"' AND period = "_s + QString::number(m_lesson.period)
            + u" AND recorded_by = '"_s + m_lesson.teacherId + u"' AND status = 'absent'"_s;
        QVERIFY2(RealSession::within(
                     60s, [&] { return async::runTask(local::powerSyncDb->get(saved)).value(0).toInt() == 1; }),
            "the register did not reach the server");
        // The reference takes the same register, which now changes nothing, and shows what the window shows.
        ticks.first()->click();
        save->click();
        QVERIFY(RealSession::within(10s, [&] { return m_session.visible<QLabel>(u"classAttendanceStatus"_s); }));
        // "Register saved" stands over the page's foot for a moment.
        QVERIFY(
            RealSession::within(20s, [this] { return widgets::transientMessageIn(m_session.reference()).isEmpty(); }));
        expectSameScreen(u"03-register-saved"_s);
        QVERIFY(m_session.signOut());
    }

    void theHeadOfDepartmentSeesItInTheStatistics()
    {
        QVERIFY(m_session.signInAs(m_hod));
        openAttendance(u"04-hod-home"_s);
        QPushButton* stats = nullptr;
        QVERIFY(RealSession::within(
            30s, [&] { return (stats = m_session.visible<QPushButton>(u"attendanceShellStats"_s)); }));
        m_session.click(stats);
        using DayTable = widgets::PaginatedTable<attendance::ClassDayStat>;
        DayTable* table = nullptr;
        QVERIFY(
            RealSession::within(30s, [&] { return (table = m_session.visible<DayTable>(u"classStatsDayTable"_s)); }));
        const auto rows = table->rows();
        const auto found = std::find_if(rows.cbegin(), rows.cend(),
            [this](const attendance::ClassDayStat& row) { return row.name == m_lesson.className; });
        QVERIFY2(found != rows.cend(), qPrintable(m_lesson.className));
        QVERIFY(found->absent >= 1 && found->periods >= 1);
        expectSameScreen(u"05-statistics"_s);
    }

private:
    void expectSameScreen(const QString& name)
    {
        QStringList faults;
        QVERIFY2(m_session.sameScreen(name, 20s, &faults), qPrintable(name));
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(name, faults)));
    }

    // Once both show the same home screen, the attendance section opened from the side navigation in both.
    void openAttendance(const QString& home)
    {
        expectSameScreen(home);
        QVERIFY(RealSession::within(30s, [this] { return m_session.tile(home::AppSection::attendance) != nullptr; }));
        QVERIFY(m_session.open(home::AppSection::attendance));
    }

    // Clicks in the real window alone where the reference shows `widget`, also in a pop-up of its own.
    void clickOutside(QWidget* widget)
    {
        testing::XDisplay& display = m_session.display();
        const QPoint origin = display.windowRect(display.findWindow(u"Quillora"_s)).topLeft();
        const QPoint inReference
            = widget->mapToGlobal(widget->rect().center()) - m_session.reference()->mapToGlobal(QPoint(0, 0));
        display.click(origin + inReference);
    }

    // Turns the page's scroll area down in both until `widget` is in sight.
    void scrolledTo(QWidget* widget) { m_session.scrollIntoSight(widget); }

    static QWidget* dropdownEntry(const QString& label)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != u"pickerDropdown"_s || !top->isVisible())
                continue;
            for (auto* text : top->findChildren<widgets::OneLineLabel*>(u"dropdownLabel"_s)) {
                if (text->text() == label)
                    return text->parentWidget();
            }
        }
        return nullptr;
    }

    QList<QCheckBox*> rollTicks() const
    {
        QList<QCheckBox*> shown;
        for (auto* tick : m_session.reference()->findChildren<QCheckBox*>(u"classAttendanceTick"_s)) {
            if (tick->isVisible())
                shown << tick;
        }
        return shown;
    }

    RealSession m_session {u"real-lesson-register"_s};
    testing::DemoAccount m_hod;
    testing::DemoAccount m_teacher;
    Lesson m_lesson;
};

QTEST_MAIN(TestRealLessonRegister)
#include "test_real_lesson_register.moc"

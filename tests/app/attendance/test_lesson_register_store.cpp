// The lesson register's rows: saving a register by pupil, date and period, the lessons a person may register,
// the roll and the statistics read from the rows.
#include "lesson_fixture.h"

#include "core/async/run_task.h"
#include "features/attendance/data/class_attendance_repository.h"
#include "support/local_database_fixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::attendance;
using namespace attendance_test;
using classes_test::seed;
using classes_test::value;

namespace {

const QStringList kRoll {u"p1"_s, u"p2"_s, u"p3"_s};

ClassAttendanceRepository::Lesson englishLesson(
    QMap<QString, QString> marks, MarkingMode mode = MarkingMode::markAbsentees)
{
    ClassAttendanceRepository::Lesson lesson;
    lesson.date = u"2025-03-04"_s;
    lesson.dayOfWeek = 2;
    lesson.marks = std::move(marks);
    lesson.mode = mode;
    lesson.period = 2;
    lesson.recordedBy = u"P-me"_s;
    lesson.rollIds = kRoll;
    lesson.schoolId = u"S"_s;
    lesson.subClassId = u"c2b"_s;
    lesson.subjectId = u"en"_s;
    lesson.teacherPersonId = u"P-me"_s;
    return lesson;
}

void mark(const ClassAttendanceRepository::Lesson& lesson)
{
    async::runTask(ClassAttendanceRepository().markLesson(lesson));
}

QString rows(const QString& columns = u"status"_s)
{
    return value(u"SELECT group_concat(line, ' ') FROM (SELECT student_id || '=' || "_s + columns
        + u" AS line FROM class_attendance_record ORDER BY student_id)"_s);
}

QString lessonsText(const QList<ClassPeriod>& lessons)
{
    QStringList texts;
    for (const ClassPeriod& lesson : lessons) {
        texts << lesson.subClassName + u'/' + lesson.subjectName + u'/' + lesson.teacherPersonId.value_or(u"-"_s) + u'/'
                + QString::number(lesson.period);
    }
    return texts.join(u' ');
}

} // namespace

class TestLessonRegisterStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed(kLessons);
    }
    void cleanup() { m_database.reset(); }

    void aRegisterCompletesTheRollByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ticking the absent")
            << int(MarkingMode::markAbsentees) << u"p1=present:absentees p2=absent:absentees p3=present:absentees"_s;
        QTest::newRow("ticking the present")
            << int(MarkingMode::markPresentees) << u"p1=absent:presentees p2=absent:presentees p3=absent:presentees"_s;
    }
    void aRegisterCompletesTheRollByMode()
    {
        QFETCH(int, mode);
        mark(englishLesson({{u"p2"_s, u"absent"_s}, {u"p9"_s, u"absent"_s}}, MarkingMode(mode)));
        QFETCH(QString, expected);
        QCOMPARE(rows(u"status || ':' || marking_mode"_s), expected);
        QCOMPARE(value(u"SELECT group_concat(DISTINCT school_id || sub_class_id || subject_id || teacher_person_id || "
                       "day_of_week || period || is_extra || recorded_by || version) FROM class_attendance_record"_s),
            u"Sc2benP-me220P-me0"_s);
        // One transaction queued for the whole register.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
    }

    void theKeyIsPupilDateAndPeriod()
    {
        mark(englishLesson({{u"p2"_s, u"absent"_s}}));
        const QString firstTaken = value(u"SELECT taken_at FROM class_attendance_record WHERE student_id = 'p1'"_s);
        // Local date and time with fractional seconds and no zone.
        QVERIFY2(
            QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s).match(firstTaken).hasMatch(),
            qPrintable(firstTaken));
        QCOMPARE(QDateTime::fromString(firstTaken, Qt::ISODateWithMs).timeSpec(), Qt::LocalTime);
        seed({u"DELETE FROM ps_crud"_s});

        // The same ticks again, in the other mode: nothing is written, the first time and mode stay.
        mark(englishLesson({{u"p1"_s, u"present"_s}, {u"p3"_s, u"present"_s}}, MarkingMode::markPresentees));
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        QCOMPARE(value(u"SELECT taken_at FROM class_attendance_record WHERE student_id = 'p1'"_s), firstTaken);
        QCOMPARE(value(u"SELECT group_concat(DISTINCT marking_mode) FROM class_attendance_record"_s), u"absentees"_s);

        // Maths at the same period, by another teacher: Ada absent updates her English row in place.
        ClassAttendanceRepository::Lesson maths = englishLesson({{u"p1"_s, u"absent"_s}});
        maths.subjectId = u"ma"_s;
        maths.teacherPersonId = u"P-other"_s;
        maths.recordedBy = u"P-other"_s;
        maths.isExtra = true;
        maths.rollIds = {u"p1"_s};
        mark(maths);
        QCOMPARE(value(u"SELECT COUNT(*) FROM class_attendance_record"_s), u"3"_s);
        QCOMPARE(rows(u"status || ':' || subject_id || ':' || sub_class_id || ':' || teacher_person_id || ':' || "
                      "is_extra || ':' || recorded_by"_s),
            u"p1=absent:en:c2b:P-me:0:P-other p2=absent:en:c2b:P-me:0:P-me p3=present:en:c2b:P-me:0:P-me"_s);
        // Another period is another row.
        ClassAttendanceRepository::Lesson later = englishLesson({});
        later.period = 5;
        mark(later);
        QCOMPARE(value(u"SELECT COUNT(*) FROM class_attendance_record"_s), u"6"_s);
    }

    void anEmptyRollWritesNothing()
    {
        ClassAttendanceRepository::Lesson lesson = englishLesson({{u"p1"_s, u"absent"_s}});
        lesson.rollIds.clear();
        mark(lesson);
        QCOMPARE(value(u"SELECT COUNT(*) FROM class_attendance_record"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
    }

    void theTeachingFilter_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("taught");
        QTest::addColumn<QString>("tuesday");
        // English is P-me's; Maths is P-other's, so not P-me's although P-me teaches Maths; French is offered to
        // P-me who does not teach it; History is offered to nobody and taught by P-me.
        QTest::newRow("a teacher") << u"P-me"_s << u"Form 2B/English/P-me/0 Form 2B/History/-/0"_s
                                   << u"Form 2B/English/P-me/2"_s;
        QTest::newRow("the other teacher") << u"P-other"_s << u"Form 2B/Maths/P-other/0 Form 3A/Maths/P-other/0"_s
                                           << u"Form 3A/Maths/P-other/2 Form 2B/Maths/P-other/3"_s;
        QTest::newRow("a class master sees every offering of the class")
            << u"P-master"_s << u"Form 3A/Maths/P-other/0"_s << u"Form 3A/Maths/P-other/2"_s;
        QTest::newRow("nobody") << u"P-none"_s << QString() << QString();
    }
    void theTeachingFilter()
    {
        QFETCH(QString, person);
        const ClassAttendanceRepository repository;
        QTEST(lessonsText(async::runTask(repository.taughtClasses(u"S"_s, person))), "taught");
        QTEST(lessonsText(async::runTask(repository.periodsFor(2, u"S"_s, person))), "tuesday");
        QCOMPARE(lessonsText(async::runTask(repository.periodsFor(3, u"S"_s, person))), QString());
        QCOMPARE(lessonsText(async::runTask(repository.taughtClasses(u"T"_s, person))), QString());
    }

    void theRollAndThePupilTotals()
    {
        seed({u"UPDATE student SET first_name = NULL WHERE id = 'p3'"_s,
            u"INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, on_date, "
            "period, status) VALUES ('r1', 'S', 'p1', 'c3a', 'ma', '2025-03-04', 2, 'absent'), "
            "('r2', 'S', 'p1', 'c2b', 'en', '2025-03-01', 1, 'present'), "
            "('r3', 'S', 'p1', 'c2b', 'en', '2025-02-20', 1, 'absent'), "
            "('r4', 'S', 'p4', 'c2b', 'en', '2025-03-04', 2, 'absent')"_s});
        const ClassAttendanceRepository repository;
        // Ada's row of another class's lesson at that date and period shows; Cy without a first name has no name;
        // applicant Dee is not on the roll.
        const QList<ClassAttendee> roll = async::runTask(repository.lessonRoll(u"2025-03-04"_s, 2, u"c2b"_s));
        QCOMPARE(roll,
            (QList<ClassAttendee> {{u"p1"_s, u"Ada Abe"_s, u"absent"_s}, {u"p2"_s, u"Ben Bello"_s, std::nullopt},
                {u"p3"_s, QString(), std::nullopt}}));
        // 1 to 4 March: Ada's two rows of two classes, one absent; the others none.
        const QList<StudentClassStat> totals
            = async::runTask(repository.studentTotals(u"2025-03-01"_s, u"c2b"_s, u"2025-03-04"_s));
        QCOMPARE(totals, (QList<StudentClassStat> {{u"Ada Abe"_s, 2, 1}, {u"Ben Bello"_s, 0, 0}, {QString(), 0, 0}}));
        QCOMPARE(totals[0].present(), 1);
        QCOMPARE(totals[0].rate(), std::optional(0.5));
        QCOMPARE(totals[1].rate(), std::nullopt);
        QCOMPARE((StudentClassStat {u"x"_s, 2, 5}).present(), 0);
    }

    void aClassDayCountsEachPeriodOnce()
    {
        seed({u"INSERT INTO sub_class (id, school_id, name) VALUES ('cgone', 'S', 'Gone')"_s,
            u"INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, on_date, "
            "period, status) VALUES ('r1', 'S', 'p1', 'c2b', 'en', '2025-03-04', 2, 'absent'), "
            "('r2', 'S', 'p2', 'c2b', 'ma', '2025-03-04', 2, 'present'), "
            "('r3', 'S', 'p3', 'c2b', 'en', '2025-03-04', 4, 'late'), "
            "('r4', 'S', 'p1', 'c2b', 'en', '2025-03-05', 1, 'absent'), "
            "('r5', 'S', 'p1', 'c3a', 'ma', '2025-03-04', 1, NULL), "
            "('r6', 'S', 'p1', 'nowhere', 'ma', '2025-03-04', 1, 'absent'), "
            "('r7', 'T', 'pt', 'ct', 'ma', '2025-03-04', 1, 'absent')"_s});
        // Form 2B: English and Maths at period 2 are one period, period 4 another; a row of any other status
        // than absent counts present; a class that no longer exists drops out.
        QCOMPARE(async::runTask(ClassAttendanceRepository().classDay(u"2025-03-04"_s, u"S"_s)),
            (QList<ClassDayStat> {{u"c2b"_s, u"Form 2B"_s, 2, 2, 1}, {u"c3a"_s, u"Form 3A"_s, 1, 1, 0}}));
    }

private:
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

QTEST_MAIN(TestLessonRegisterStore)
#include "test_lesson_register_store.moc"

// The demonstration school's week as "Generate timetable" makes it: read from the device's database, generated
// for every class, with no class or teacher booked twice, no subject more than twice on one day of a class, and
// every period placed that the school's demands and teachers allow.
#include "core/async/run_task.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/timetable/data/timetable_admin_repository.h"
#include "quillora_domain/timetable/school_timetable_generator.h"
#include "support/demo_download.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
namespace tt = quillora::domain::timetable;

namespace {

// The school the local server seeds for its demonstration.
demo::DemoSchool demoWeekSchool()
{
    demo::SchoolSize size;
    size.pupils = 400;
    size.classes = 12;
    size.subjects = 12;
    size.attendanceDays = 10;
    return demo::generateSchool(size);
}

} // namespace

class TestDemoWeek : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theGeneratedWeekSpreadsEachSubjectAndBooksNobodyTwice()
    {
        const demo::DemoSchool school = demoWeekSchool();
        QTemporaryDir dir;
        const auto db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        async::runTask(db->waitForReady());
        async::runTask(db->applyDownload(bench::downloadOf(school)));
        local::powerSyncDb = db;
        local::powerSyncReady.set();

        const timetable::TimetableAdminRepository repository;
        const QStringList classes = async::runTask(repository.scopeClasses(school.schoolId, std::nullopt));
        QCOMPARE(classes.size(), 12);
        const timetable::GenerationInput input
            = async::runTask(repository.generationInput(school.schoolId, classes, true));
        const QList<int> days {1, 2, 3, 4, 5};
        const tt::SchoolTimetableGenerator generator(days, 8, 4);
        const tt::SchoolTimetablePlan plan
            = generator.generate(input.demands, input.teacherBusy, input.classBusy, tt::TeacherDays {});

        qInfo("placed %lld of the demands' periods, %d unplaced", qlonglong(plan.slots.size()), plan.unplacedTotal());
        int asked = 0;
        for (const auto& demand : input.demands)
            asked += demand.periodsPerWeek;
        // Every period asked for finds its cell, as it did when subjects were not spread: 272 in all.
        QCOMPARE(int(plan.slots.size()) + plan.unplacedTotal(), asked);
        QCOMPARE(plan.unplacedTotal(), 0);
        QCOMPARE(plan.slots.size(), kPlacedBefore);

        QSet<QString> classCells;
        QSet<QString> teacherCells;
        QHash<QString, int> subjectOnDay;
        for (const auto& slot : plan.slots) {
            QVERIFY2(slot.period != 4, qPrintable(slot.toString()));
            const QString cell = u"|%1|%2"_s.arg(slot.day).arg(slot.period);
            QVERIFY2(!classCells.contains(slot.classId + cell), qPrintable(slot.toString()));
            classCells.insert(slot.classId + cell);
            if (slot.teacherPersonId) {
                QVERIFY2(!teacherCells.contains(*slot.teacherPersonId + cell), qPrintable(slot.toString()));
                teacherCells.insert(*slot.teacherPersonId + cell);
            }
            const int onDay = ++subjectOnDay[slot.classId + u'|' + slot.subjectId + u'|' + QString::number(slot.day)];
            QVERIFY2(onDay <= 2, qPrintable(slot.toString()));
        }
    }

private:
    static constexpr qsizetype kPlacedBefore = 272;
};

QTEST_GUILESS_MAIN(TestDemoWeek)
#include "test_demo_week.moc"

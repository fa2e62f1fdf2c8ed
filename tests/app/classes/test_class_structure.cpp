// The class structure store on a real local database: the orders of new levels, trimmed names, a level
// deleted with its classes in one upload, and the two live views (the whole school, and what a teacher sees).
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/classes/presentation/class_providers.h"
#include "support/event_loop.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using classes::LevelView;
using classes::SubClassView;

namespace {

using Structure = state::AsyncValue<QList<LevelView>>;

// Levels as "Level: class, class" lines, to compare whole views at once.
QStringList describe(const QList<LevelView>& levels)
{
    // A level without classes keeps its line, ending in a colon and a space ("Form 1: "), so an
    // empty level can be told apart from one the view left out.
    QStringList lines;
    for (const LevelView& level : levels) {
        QStringList names;
        for (const SubClassView& subClass : level.subClasses)
            names << subClass.name;
        lines << level.name + u": "_s + names.join(u", "_s);
    }
    return lines;
}

} // namespace

// Each test works on its own database file: it changes data through the repository or by direct
// SQL on m_db, then checks the rows with value() and orders(), or the live views through a
// provider scope that is given this repository. runTask hands back the finished result, so each
// step sees what the step before it wrote.
class TestClassStructure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and before each data row, so rows written by one
    // case never reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
        // The wait comes before the handle and the flag are filled in, so the repository is never
        // told of a database that is still opening.
        async::runTask(m_db->waitForReady());
        m_handle = std::make_unique<local::DatabaseHandle>();
        m_handle->assign(m_db);
        m_ready = std::make_unique<local::ReadyFlag>();
        m_ready->set();
        m_repository = std::make_shared<const classes::ClassStructureRepository>(*m_handle, *m_ready);
    }
    void cleanup()
    {
        // Released from the user down to the file: the repository first and the directory last,
        // because the destructor of QTemporaryDir deletes the folder holding the database file.
        m_repository.reset();
        m_handle.reset();
        m_db.reset();
        m_dir.reset();
    }

    // A new level's order is one more than the highest order in its own school, 1 when the school
    // has none. The two deletions below tell this rule apart from counting levels or filling gaps.
    void newLevelsTakeTheNextOrder()
    {
        for (const char* name : {"Form 1", "Form 2", "Form 3"})
            async::runTask(m_repository->addLevel(u"S"_s, QString::fromLatin1(name), false, false));
        QCOMPARE(orders(), u"Form 1=1,Form 2=2,Form 3=3"_s);
        // Another school's levels do not count.
        async::runTask(m_repository->addLevel(u"T"_s, u"Other"_s, false, false));
        QCOMPARE(value(u"SELECT order_index FROM level WHERE school_id = 'T'"_s), u"1"_s);

        // With the highest level gone the maximum is 2, so order 3 is given out again.
        async::runTask(m_db->execute(u"DELETE FROM level WHERE name = 'Form 3'"_s));
        async::runTask(m_repository->addLevel(u"S"_s, u"  Form 3 again \t"_s, true, true));
        QCOMPARE(orders(), u"Form 1=1,Form 2=2,Form 3 again=3"_s);
        // In SQL the || joins text: exam flag 1, elective flag 1 and version 0 read "110".
        QCOMPARE(value(u"SELECT is_exam_class || allows_subject_choice || version FROM level WHERE order_index = 3 AND "
                       "school_id = 'S'"_s),
            u"110"_s);

        // This deletion leaves orders 1 and 3. The next level must take 4: a count plus one would
        // give 3 and clash, and the gap at 2 stays open.
        async::runTask(m_db->execute(u"DELETE FROM level WHERE name = 'Form 2'"_s));
        async::runTask(m_repository->addLevel(u"S"_s, u"Form 4"_s, false, false));
        QCOMPARE(orders(), u"Form 1=1,Form 3 again=3,Form 4=4"_s);
    }

    void editsTrimNamesAndKeepTheOrder()
    {
        async::runTask(m_repository->addLevel(u"S"_s, u"Form 1"_s, false, false));
        // No WHERE is needed, as the fresh database holds just this one level.
        const QString level = value(u"SELECT id FROM level"_s);
        async::runTask(m_repository->updateLevel(level, u" First form "_s, true, false));
        // After the bar come order 1, exam class 1 and elective 0: the edit changes the name and
        // the exam flag but leaves the order as it was given.
        QCOMPARE(value(u"SELECT name || '|' || order_index || is_exam_class || allows_subject_choice FROM level"_s),
            u"First form|110"_s);
        async::runTask(m_repository->addSubClass(level, u"  1A  "_s, u"S"_s));
        // The last 1 is the result of IS NULL: a new class starts without a class master.
        QCOMPARE(value(u"SELECT name || '|' || school_id || '|' || (class_master_person_id IS NULL) FROM sub_class"_s),
            u"1A|S|1"_s);
        // Trimming touches the ends only; the space inside "1 A" is part of the name and stays.
        async::runTask(m_repository->renameSubClass(value(u"SELECT id FROM sub_class"_s), u" 1 A "_s));
        QCOMPARE(value(u"SELECT name FROM sub_class"_s), u"1 A"_s);
        async::runTask(m_repository->deleteSubClass(value(u"SELECT id FROM sub_class"_s)));
        QCOMPARE(value(u"SELECT COUNT(*) FROM sub_class"_s), u"0"_s);
    }

    void deletingALevelTakesItsClassesInOneUpload()
    {
        seed();
        async::runTask(m_db->execute(u"INSERT INTO timetable_slot (id, school_id, sub_class_id, day_of_week, period) "
                                     "VALUES ('t2a', 'S', 'c2a', 1, 1), ('t3a', 'S', 'c3a', 1, 1)"_s));
        // ps_crud is PowerSync's queue of local writes to upload. It is emptied here so that the
        // count at the end covers the deletion alone, not the seeded rows.
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        async::runTask(m_repository->deleteLevel(u"L2"_s));
        QCOMPARE(value(u"SELECT COUNT(*) FROM sub_class WHERE level_id = 'L2'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM level WHERE id = 'L2'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM sub_class"_s), u"1"_s); // L3's class stays
        // 2A's and 2B's offerings and 2A's lesson went with them; 3A keeps its own.
        QCOMPARE(value(u"SELECT group_concat(id) FROM (SELECT id FROM subject_offering ORDER BY id)"_s), u"o3,o4"_s);
        QCOMPARE(value(u"SELECT group_concat(id) FROM timetable_slot"_s), u"t3a"_s);
        // Six queued changes: the level, classes 2A and 2B, offerings o1 and o2, and lesson t2a. A
        // single tx_id means they were written in one transaction and go up together, so the
        // server is not left with half a deletion.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"6/1"_s);
    }

    void deletingAClassTakesItsOfferingsAndLessonsInOneUpload()
    {
        seed();
        async::runTask(m_db->execute(u"INSERT INTO timetable_slot (id, school_id, sub_class_id, day_of_week, period) "
                                     "VALUES ('t3a', 'S', 'c3a', 1, 1), ('t2a', 'S', 'c2a', 1, 1)"_s));
        // Drops the queue entries of the seeding, so only the deletion is counted below.
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        async::runTask(m_repository->deleteSubClass(u"c3a"_s));
        QCOMPARE(value(u"SELECT group_concat(id) FROM (SELECT id FROM subject_offering ORDER BY id)"_s), u"o1,o2"_s);
        QCOMPARE(value(u"SELECT group_concat(id) FROM timetable_slot"_s), u"t2a"_s);
        // Four changes in one transaction: class c3a, its offerings o3 and o4, and its lesson t3a.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"4/1"_s);
    }

    void structureListsEveryLevelInOrder()
    {
        seed();
        state::ProviderScope scope {{classes::classStructureRepositoryProvider.overrideWithValue(m_repository)}};
        QObject owner;
        Structure latest;
        state::watch(scope, &owner, classes::classStructureProvider(u"S"_s), [&](const Structure& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        // Form 1 is listed although it has no class, 2A comes before 2B although it was inserted
        // after it, and the level of school T is left out.
        QCOMPARE(describe(latest.value()), (QStringList {u"Form 1: "_s, u"Form 2: 2A, 2B"_s, u"Form 3: 3A"_s}));
        QCOMPARE(latest.value().first().id, u"L1"_s);
        QVERIFY(!latest.value().first().isExamClass); // NULL flag
        QVERIFY(latest.value().at(2).isExamClass);

        // A level another device gave the same order comes by name, and the view follows the change.
        async::runTask(m_db->execute(
            u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L2b', 'S', 'Form 2 bis', 2)"_s));
        // "Form 2" and "Form 2 bis" share order 2, so the name decides. The row was written past
        // the repository, which shows that the view follows the table itself.
        QTRY_COMPARE(describe(latest.value()),
            (QStringList {u"Form 1: "_s, u"Form 2: 2A, 2B"_s, u"Form 2 bis: "_s, u"Form 3: 3A"_s}));
    }

    void teacherSeesTheClassesTheyTeachMasterOrOversee_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QStringList>("expected");
        // P-maths holds teacher_subject for Maths; 2A's Maths offering has no teacher, 2B's names them, 3A's
        // names another teacher. P-hod heads Sciences (Physics, offered in 3A). P-master masters 2B.
        QTest::newRow("subject teacher") << u"P-maths"_s << QStringList {u"Form 2: 2A, 2B"_s};
        // A head of department needs no teacher_subject row or offering of their own: the
        // department's subject being offered in the class is enough.
        QTest::newRow("head of department") << u"P-hod"_s << QStringList {u"Form 3: 3A"_s};
        QTest::newRow("class master") << u"P-master"_s << QStringList {u"Form 2: 2B"_s};
        // 2A is seen by both Maths teachers because its offering names nobody, while 2B is kept
        // from this one because its offering names P-maths.
        QTest::newRow("the other teacher") << u"P-other"_s << QStringList {u"Form 2: 2A"_s, u"Form 3: 3A"_s};
        // Seeing no class is a result, not an error: the view must still deliver a value, an empty
        // list. Form 1 appears in none of these rows, as levels without a visible class are
        // dropped.
        QTest::newRow("nobody") << u"P-none"_s << QStringList {};
    }
    void teacherSeesTheClassesTheyTeachMasterOrOversee()
    {
        QFETCH(QString, person);
        QFETCH(QStringList, expected);
        seed();
        state::ProviderScope scope {{classes::classStructureRepositoryProvider.overrideWithValue(m_repository)}};
        QObject owner;
        Structure latest;
        state::watch(scope, &owner, classes::teacherClassStructureProvider({person, u"S"_s}),
            [&](const Structure& v) { latest = v; });
        QTRY_VERIFY(latest.hasValue());
        QCOMPARE(describe(latest.value()), expected);
    }

    void closedDatabaseGivesOneEmptyList()
    {
        seed();
        // This flag is never set, so the repository takes the database as closed although the rows
        // are there; the empty lists below cannot come from missing data.
        const local::ReadyFlag closed;
        const auto repository = std::make_shared<const classes::ClassStructureRepository>(*m_handle, closed);
        state::ProviderScope scope {{classes::classStructureRepositoryProvider.overrideWithValue(repository)}};
        QObject owner;
        // Every state is collected instead of the latest one, so a loading state or a second
        // result would show up in the sizes.
        QList<Structure> all;
        QList<Structure> teacher;
        state::watch(scope, &owner, classes::classStructureProvider(u"S"_s), [&](const Structure& v) { all << v; });
        state::watch(scope, &owner, classes::teacherClassStructureProvider({u"P-maths"_s, u"S"_s}),
            [&](const Structure& v) { teacher << v; });
        // An open view would answer this change with new results; settle() gives such a late
        // result the time to arrive before the sizes are checked.
        async::runTask(m_db->execute(u"UPDATE level SET name = 'Changed'"_s));
        quillora::testing::settle();
        QCOMPARE(all.size(), 1);
        QCOMPARE(teacher.size(), 1);
        QVERIFY(all.first().hasValue() && all.first().value().isEmpty());
        QVERIFY(teacher.first().hasValue() && teacher.first().value().isEmpty());
    }

    void rowThatIsNotALevelFailsTheView()
    {
        // The level has no name. The view must turn to an error instead of skipping the row or
        // showing a blank level.
        async::runTask(
            m_db->execute(u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L', 'S', NULL, 1)"_s));
        state::ProviderScope scope {{classes::classStructureRepositoryProvider.overrideWithValue(m_repository)}};
        QObject owner;
        Structure latest;
        state::watch(scope, &owner, classes::classStructureProvider(u"S"_s), [&](const Structure& v) { latest = v; });
        QTRY_VERIFY(latest.hasError());
    }

private:
    // School S: Form 1 (order 1, no class), Form 2 (order 2: 2B, 2A), Form 3 (order 3, exam class: 3A), added
    // out of order; subjects Maths and Physics (of Sciences, headed by P-hod).
    void seed()
    {
        // One write transaction for all the statements, each awaited before the next. The level of
        // school T is there to be left out: a query that forgets the school would show
        // "Elsewhere".
        async::runTask(m_db->writeTransaction([](local::WriteContext& tx) -> QCoro::Task<> {
            for (const char* sql : {
                     "INSERT INTO level (id, school_id, name, order_index, is_exam_class) VALUES "
                     "('L3', 'S', 'Form 3', 3, 1), ('L2', 'S', 'Form 2', 2, 0), ('L1', 'S', 'Form 1', 1, NULL), "
                     "('LT', 'T', 'Elsewhere', 1, 0)",
                     "INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
                     "('c2b', 'S', 'L2', '2B', 'P-master'), ('c2a', 'S', 'L2', '2A', NULL), "
                     "('c3a', 'S', 'L3', '3A', NULL)",
                     "INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('dsc', 'S', 'Sciences', "
                     "'P-hod')",
                     "INSERT INTO subject (id, school_id, name, department_id) VALUES ('maths', 'S', 'Maths', NULL), "
                     "('phys', 'S', 'Physics', 'dsc')",
                     "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES "
                     "('t1', 'S', 'P-maths', 'maths'), ('t2', 'S', 'P-other', 'maths')",
                     "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
                     "('o1', 'S', 'maths', 'c2a', NULL), ('o2', 'S', 'maths', 'c2b', 'P-maths'), "
                     "('o3', 'S', 'maths', 'c3a', 'P-other'), ('o4', 'S', 'phys', 'c3a', NULL)",
                 })
                co_await tx.execute(QString::fromLatin1(sql));
        }));
    }

    // First column of the row the query yields, as text, so numbers are compared as strings such
    // as "1". Callers use aggregates or queries that match a single row.
    QString value(const QString& sql) { return async::runTask(m_db->get(sql)).value(0).toString(); }

    // Levels of school S only, joined as "Form 1=1,Form 2=2", so names and orders are checked in
    // one comparison.
    QString orders()
    {
        QStringList pairs;
        for (const local::Row& row : async::runTask(
                 m_db->getAll(u"SELECT name, order_index FROM level WHERE school_id = 'S' ORDER BY order_index"_s)))
            pairs << row[u"name"].toString() + u"="_s + row[u"order_index"].toString();
        return pairs.join(u',');
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the handle, through which the repository reaches it; the tests use this pointer
    // for direct SQL.
    std::shared_ptr<local::Database> m_db;
    std::unique_ptr<local::DatabaseHandle> m_handle;
    std::unique_ptr<local::ReadyFlag> m_ready;
    std::shared_ptr<const classes::ClassStructureRepository> m_repository;
};

// Nothing here draws, so the tests run on a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestClassStructure)
#include "test_class_structure.moc"

// The subject store on a real local database: the two subject lists, offerings that follow the chosen classes
// in one transaction, a subject deleted with its dependent rows in one upload, coefficients that must be
// positive, exam-class settings and external results.
#include "local_school.h"

#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "core/state/ref.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace quillora;
using academics::SubjectRow;
using academics_test::first;

// Each test function, and each data row, gets its own database file: init() opens and seeds it,
// cleanup() drops it, so a test may delete rows or add triggers without touching the next one.
// Tests call the repository through async::runTask or take the first delivery of a watched list,
// then check the stored rows with plain SQL through value() and offeredIn(). Tests that count
// queued changes empty ps_crud first, because the seed rows must not be counted with those of the
// call under test.
class TestSubjectStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the directory must exist before the database file in it, the database
    // must be ready before the handle passes it on, and seed() needs all of it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
        async::runTask(m_db->waitForReady());
        m_handle = std::make_unique<local::DatabaseHandle>();
        m_handle->assign(m_db);
        m_repository = std::make_unique<academics::AcademicsRepository>(*m_handle);
        seed();
    }
    void cleanup()
    {
        // Released in the reverse order of init(). The directory goes last because QTemporaryDir
        // deletes its contents when destroyed, and the database file lies in it.
        m_repository.reset();
        m_handle.reset();
        m_db.reset();
        m_dir.reset();
    }

    void schoolListHasDefaultsDepartmentsAndElectives()
    {
        // Subject 'other' belongs to school T and must not appear.
        const QList<SubjectRow> rows = first(m_repository->watchSubjects(u"S"_s));
        QStringList seen;
        // Each row is flattened to name|coefficient|language|department|E or C, so a single
        // comparison covers the fields and the order together.
        for (const SubjectRow& row : rows)
            seen << row.name + u"|"_s + QString::number(row.coefficient) + u"|"_s + row.language + u"|"_s
                    + row.departmentName.value_or(u"-"_s) + u"|"_s + (row.isElective ? u"E"_s : u"C"_s);
        // Art is elective in one group and compulsory in another; Physics' group entry has no flag (compulsory);
        // the unnamed subject has no coefficient, language or name.
        QCOMPARE(seen,
            (QStringList {
                u"|1|en|-|C"_s, u"Art|2|en|-|E"_s, u"Maths|4|fr|Sciences|C"_s, u"Physics|3|en|Sciences|C"_s}));
        // Index 2 is Maths. It has three offerings, yet the school-wide list leaves its classes
        // unset; the teacher's list fills them.
        QCOMPARE(rows.at(2).classes, std::nullopt);
    }

    void teacherListFollowsTheTeachingRule_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QStringList>("expected");
        // P-maths teaches Maths (teacher_subject): 1A's offering has no teacher, 1B's names them, 2A's names
        // P-other. P-master masters 2A, where Maths and Physics are offered.
        QTest::newRow("subject teacher") << u"P-maths"_s << QStringList {u"Maths: 1A, 1B"_s};
        // A class master needs no teacher_subject row: Maths in 2A counts although its offering
        // names P-other.
        QTest::newRow("class master") << u"P-master"_s << QStringList {u"Maths: 2A"_s, u"Physics: 2A"_s};
        QTest::newRow("nobody") << u"P-none"_s << QStringList {};
    }
    void teacherListFollowsTheTeachingRule()
    {
        QFETCH(QString, person);
        QFETCH(QStringList, expected);
        QStringList seen;
        for (const SubjectRow& row : first(m_repository->watchSubjectsForTeacher(u"S"_s, person))) {
            // Splitting an empty string gives one empty entry, so a row without classes would read
            // "Maths: " and fail the comparison. The names are sorted because their order within
            // the row is not under test.
            QStringList classes = row.classes.value_or(QString()).split(u", "_s);
            classes.sort();
            seen << row.name + u": "_s + classes.join(u", "_s);
            QVERIFY(!row.isElective);
        }
        QCOMPARE(seen, expected);
    }

    void offeringsFollowTheChosenClassesInOneTransaction()
    {
        // Maths is offered in 1A (no assessment), 1B (an assessment without marks) and 2A; 2B is chosen anew.
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        // 1A is dropped, 2B is added and 2A stays as it is. 1B is not chosen but has an
        // assessment, so it stays and is reported back by name. 'elsewhere' belongs to school T
        // and gets no offering.
        const QStringList kept
            = async::runTask(m_repository->setSubjectClasses(u"S"_s, {u"c2a"_s, u"c2b"_s, u"elsewhere"_s}, u"maths"_s));
        QCOMPARE(kept, QStringList {u"1B"_s});
        QCOMPARE(offeredIn(u"maths"_s), (QStringList {u"c1b"_s, u"c2a"_s, u"c2b"_s}));
        // Two queued changes, the removal for 1A and the insert for 2B, share one tx_id: hence
        // 2/1.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"2/1"_s);
        // Four values joined without separators: school S, version 0, then 1 for a null term and 1
        // for a null teacher.
        QCOMPARE(value(u"SELECT school_id || version || (term_id IS NULL) || (teacher_person_id IS NULL) FROM "
                       "subject_offering WHERE sub_class_id = 'c2b'"_s),
            u"S011"_s);
        QCOMPARE(
            async::runTask(m_repository->classesOfSubject(u"maths"_s)), (QSet<QString> {u"c1b"_s, u"c2a"_s, u"c2b"_s}));

        // The same choice again writes nothing.
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        // 1B is reported again, since it is still offered without being chosen, although nothing
        // is written.
        QCOMPARE(async::runTask(m_repository->setSubjectClasses(u"S"_s, {u"c2a"_s, u"c2b"_s}, u"maths"_s)),
            QStringList {u"1B"_s});
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
    }

    // The second write fails: the first one is undone with it and nothing is queued.
    void failureHalfWayLeavesNothingChanged()
    {
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        // Only the insert for 2B is refused. The choice below also leaves out 1A, whose offering
        // has no assessment, so there is a removal that must be undone as well.
        async::runTask(m_db->execute(u"CREATE TRIGGER refuse_2b BEFORE INSERT ON subject_offering "
                                     "WHEN NEW.sub_class_id = 'c2b' BEGIN SELECT RAISE(ABORT, 'injected'); END"_s));
        QVERIFY_THROWS_EXCEPTION(std::exception,
            async::runTask(m_repository->setSubjectClasses(u"S"_s, {u"c1b"_s, u"c2a"_s, u"c2b"_s}, u"maths"_s)));
        // c1a is still there, which shows that its removal was rolled back; c2b never arrived.
        QCOMPARE(offeredIn(u"maths"_s), (QStringList {u"c1a"_s, u"c1b"_s, u"c2a"_s}));
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
    }

    void deletingASubjectTakesItsRowsInOneUpload()
    {
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        async::runTask(m_repository->deleteSubject(u"maths"_s));
        // A table name cannot be a bound parameter, so it is joined into the text; the names come
        // from this fixed list.
        for (const char* table :
            {"student_subject_selection", "subject_group_subject", "teacher_subject", "subject_offering"})
            QCOMPARE(value(u"SELECT COUNT(*) FROM "_s + QString::fromLatin1(table) + u" WHERE subject_id = 'maths'"_s),
                u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject WHERE id = 'maths'"_s), u"0"_s);
        // One selection, one group entry, two teachers, three offerings and the subject.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"8/1"_s);
        // The assessment a1 hangs on o2, one of the deleted Maths offerings, and still is not
        // removed with it.
        QCOMPARE(value(u"SELECT COUNT(*) FROM assessment"_s), u"1"_s); // assessments stay
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering"_s), u"1"_s); // Physics' offering stays
    }

    void coefficientMustBePositive_data()
    {
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one") << 1.0 << true;
        QTest::newRow("a half") << 0.5 << true;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -2.0 << false;
        // Comparisons with NaN are false, so a check written as "refuse if <= 0" would let it
        // through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
        // Infinity is greater than 0, so it needs a check of its own.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
    }
    void coefficientMustBePositive()
    {
        QFETCH(double, coefficient);
        QFETCH(bool, accepted);
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        // Adding and updating must both refuse before they write: nothing is queued and Art keeps
        // its coefficient of 2.
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(
                std::invalid_argument, async::runTask(m_repository->addSubject(u"Chemistry"_s, u"S"_s, coefficient)));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                async::runTask(m_repository->updateSubject(u"art"_s, u"Art"_s, std::nullopt, coefficient)));
            QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
            QCOMPARE(value(u"SELECT coefficient FROM subject WHERE id = 'art'"_s), u"2"_s);
            return;
        }
        // The name is stored without its outer spaces. No language is passed, and the row must
        // then read 'en'.
        const QString id = async::runTask(m_repository->addSubject(u"  Chemistry "_s, u"S"_s, coefficient, u"dsc"_s));
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(id.size(), 36);
        const QString where = u" FROM subject WHERE id = '"_s + id + u"'"_s;
        QCOMPARE(value(u"SELECT name || '|' || language || '|' || department_id || '|' || version"_s + where),
            u"Chemistry|en|dsc|0"_s);
        QCOMPARE(value(u"SELECT coefficient"_s + where).toDouble(), coefficient);
        // std::nullopt clears the department, here from 'dsc' to NULL; it does not mean "leave as
        // it is".
        async::runTask(m_repository->updateSubject(id, u" Chem "_s, std::nullopt, coefficient * 2));
        QCOMPARE(value(u"SELECT name || '|' || (department_id IS NULL)"_s + where), u"Chem|1"_s);
        QCOMPARE(value(u"SELECT coefficient"_s + where).toDouble(), coefficient * 2);
    }

    void examConfigIsCreatedThenOnlyItsMinimumChanges()
    {
        // Level L2 has no settings yet, so this call creates the row with its defaults, among them
        // a pass mark of 10.0.
        async::runTask(m_repository->setExamConfig(u"L2"_s, 4, u"S"_s));
        QCOMPARE(value(u"SELECT school_id || '|' || schema_kind || '|' || min_passes || '|' || pass_mark || '|' || "
                       "version FROM exam_class_config WHERE level_id = 'L2'"_s),
            u"S|paper_count_pass|4|10.0|0"_s);
        // A pass mark other than the default, so that a second call writing 10 again would show.
        async::runTask(m_db->execute(u"UPDATE exam_class_config SET pass_mark = 12"_s));
        async::runTask(m_db->execute(u"DELETE FROM ps_crud"_s));
        // The row exists now, so only min_passes may change, from 4 to 5. The different school id
        // passed here must not replace S.
        async::runTask(m_repository->setExamConfig(u"L2"_s, 5, u"other"_s));
        QCOMPARE(value(u"SELECT COUNT(*) || '|' || school_id || '|' || min_passes || '|' || pass_mark FROM "
                       "exam_class_config"_s),
            u"1|S|5|12.0"_s);
        // The queued change must not carry the pass mark, or the upload could overwrite a value
        // that this call never meant to touch.
        QCOMPARE(value(u"SELECT data FROM ps_crud"_s).contains(u"pass_mark"_s), false);

        const local::ResultSet levels = first(m_repository->watchLevels(u"S"_s));
        QCOMPARE(levels.size(), 2);
        // Form 1 has no exam settings; it is still listed, with a null minimum.
        QCOMPARE(levels.at(0)[u"min_passes"], QVariant());
        QCOMPARE(levels.at(1)[u"min_passes"].toInt(), 5);
        QCOMPARE(levels.at(1)[u"is_exam_class"].toInt(), 1);
    }

    void externalResultsAndPupils()
    {
        // 'ghost' points to a student who does not exist, and the list below leaves it out.
        async::runTask(
            m_db->execute(u"INSERT INTO external_result (id, school_id, student_id, exam_name, subject_name, "
                          "grade, created_at) VALUES ('old', 'S', 'st1', 'GCE', 'Maths', 'A', '2024-06-01'), "
                          "('ghost', 'S', 'missing', 'GCE', 'Art', 'B', '2025-06-01')"_s));
        // Only the exam name loses its outer spaces; the subject " English " and the grade " B "
        // are stored as typed.
        async::runTask(
            m_repository->addExternalResult(u"  GCE O-Level "_s, u" B "_s, u"S"_s, u"st2"_s, u" English "_s));
        QStringList seen;
        for (const local::Row& row : first(m_repository->watchExternalResults(u"S"_s)))
            seen << row[u"student"].toString() + u"|"_s + row[u"exam_name"].toString() + u"|"_s
                    + row[u"subject_name"].toString() + u"|"_s + row[u"grade"].toString();
        QCOMPARE(seen, (QStringList {u"Ada Bello|GCE|Maths|A"_s, u"|GCE O-Level| English | B "_s}));

        const QList<academics::StudentRecord> pupils = async::runTask(m_repository->students(u"S"_s));
        // st2 has a last name but no first name, and the whole name comes back empty rather than
        // as "Zola". st3 belongs to school T and is left out.
        QCOMPARE(pupils, (QList<academics::StudentRecord> {{u"st1"_s, u"Ada Bello"_s}, {u"st2"_s, QString()}}));
    }

    void classesAndDepartments()
    {
        const QList<academics::ClassRecord> classes = async::runTask(m_repository->classesWithLevel(u"S"_s));
        QStringList seen;
        for (const auto& record : classes)
            seen << record.levelName + u"/"_s + record.name;
        // The class without a level comes first, with an empty level name. The seed inserts 1B
        // before 1A, so this order comes from the query and not from the inserts.
        QCOMPARE(seen, (QStringList {u"/Loose"_s, u"Form 1/1A"_s, u"Form 1/1B"_s, u"Form 2/2A"_s, u"Form 2/2B"_s}));
        QCOMPARE(classes.first().levelId, std::nullopt);
        // The unnamed department is kept, with an empty name, and sorts first.
        QCOMPARE(async::runTask(m_repository->departments(u"S"_s)),
            (QList<academics::DepartmentRecord> {{u"dar"_s, QString()}, {u"dsc"_s, u"Sciences"_s}}));
    }

private:
    // Rows of school S are what the tests read; rows of school T are there to show that lists stay
    // within one school. Several tests count these rows, for example the 8 queued changes when
    // Maths is deleted, so a row added here can change their expected numbers.
    void seed()
    {
        async::runTask(m_db->writeTransaction([](local::WriteContext& tx) -> QCoro::Task<> {
            for (const char* sql :
                {
                    "INSERT INTO level (id, school_id, name, order_index, is_exam_class) VALUES "
                    "('L1', 'S', 'Form 1', 1, 0), ('L2', 'S', 'Form 2', 2, 1)",
                    "INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
                    "('c1b', 'S', 'L1', '1B', NULL), ('c2a', 'S', 'L2', '2A', 'P-master'), "
                    "('c1a', 'S', 'L1', '1A', NULL), ('c2b', 'S', 'L2', '2B', NULL), ('loose', 'S', NULL, 'Loose', "
                    "NULL), "
                    "('elsewhere', 'T', NULL, 'T1', NULL)",
                    "INSERT INTO department (id, school_id, name) VALUES ('dsc', 'S', 'Sciences'), ('dar', 'S', NULL)",
                    "INSERT INTO subject (id, school_id, name, department_id, coefficient, language) VALUES "
                    "('maths', 'S', 'Maths', 'dsc', 4, 'fr'), ('phys', 'S', 'Physics', 'dsc', 3, 'en'), "
                    "('art', 'S', 'Art', NULL, 2, 'en'), ('blank', 'S', NULL, NULL, NULL, NULL), "
                    "('other', 'T', 'Other', NULL, 1, 'en')",
                    "INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) "
                    "VALUES ('g1', 'S', 'G1', 'art', 0), ('g2', 'S', 'G2', 'art', 1), ('g3', 'S', 'G1', 'phys', NULL), "
                    "('g4', 'S', 'G1', 'maths', 1)",
                    "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES "
                    "('t1', 'S', 'P-maths', 'maths'), ('t2', 'S', 'P-other', 'maths')",
                    "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
                    "('o1', 'S', 'maths', 'c1a', NULL), ('o2', 'S', 'maths', 'c1b', 'P-maths'), "
                    "('o3', 'S', 'maths', 'c2a', 'P-other'), ('o4', 'S', 'phys', 'c2a', NULL)",
                    "INSERT INTO assessment (id, school_id, subject_offering_id) VALUES ('a1', 'S', 'o2')",
                    "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('st1', 'S', 'Ada', 'Bello'), "
                    "('st2', 'S', NULL, 'Zola'), ('st3', 'T', 'Tim', 'Other')",
                    "INSERT INTO student_subject_selection (id, school_id, student_id, subject_id) VALUES "
                    "('sel', 'S', 'st1', 'maths')",
                })
                co_await tx.execute(QString::fromLatin1(sql));
        }));
    }

    // The first list a live stream delivers.
    QStringList offeredIn(const QString& subject)
    {
        QStringList classes;
        // Sorted by id, so callers can compare with a fixed list.
        for (const local::Row& row : async::runTask(m_db->getAll(
                 u"SELECT sub_class_id FROM subject_offering WHERE subject_id = ? ORDER BY sub_class_id"_s, {subject})))
            classes << row[u"sub_class_id"].toString();
        return classes;
    }

    // The first column of the first row as text. NULL reads as an empty string, so queries that
    // must tell the two apart use IS NULL.
    QString value(const QString& sql) { return async::runTask(m_db->get(sql)).value(0).toString(); }

    // Declared in the order they are built, so implicit destruction also releases the repository
    // first and the directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<local::Database> m_db;
    std::unique_ptr<local::DatabaseHandle> m_handle;
    std::unique_ptr<academics::AcademicsRepository> m_repository;
};

// A core application is enough because no test here opens a window. The .moc include below is
// needed since the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSubjectStore)
#include "test_subject_store.moc"

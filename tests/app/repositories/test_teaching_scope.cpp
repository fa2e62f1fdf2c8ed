// Teaching scope: the teaching rule (unassigned offerings belong to every qualified teacher, assigned ones to
// their teacher only), class masters seeing a whole class, heads of department, the all flag, the dashboard
// counts, and the closed database.
#include "repository_fixture.h"

#include "data/local/power_sync_db.h"
#include "data/repositories/teaching_scope.h"

#include <QTest>

// The data tables below carry both types as columns, and QTest stores and fetches column values
// through the meta-type system.
Q_DECLARE_METATYPE(quillora::repositories::TeachingCounts)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::repositories;
using namespace quillora::repositories::testing;

namespace {

// Keeps the order of the result, so comparing against a list checks the sorting as well as which
// offerings came back.
QStringList offeringIds(const QList<OfferingScope>& offerings)
{
    QStringList ids;
    for (const OfferingScope& offering : offerings)
        ids.append(offering.offeringId);
    return ids;
}

// Keeps the order of the result too, so the class tests check sorting as well as membership.
QStringList classIds(const QList<SubClassScope>& classes)
{
    QStringList ids;
    for (const SubClassScope& subClass : classes)
        ids.append(subClass.id);
    return ids;
}

} // namespace

// QTest calls init and cleanup around each test function and each data row, so every case starts
// from freshly seeded rows. The scope object is shared by all of them and takes nothing from the
// fixture; it answers from whatever database is open at the time.
class TestTeachingScope : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Classes A (master: "master"), B and C; maths (department "sci", headed by "hod") and English (department
    // "lang"). "t1" and "t2" may teach maths, "t3" English. A: maths unassigned, English unassigned; B: maths
    // assigned to t2; C: English assigned to t3. 30 pupils in A, 5 in B, one in another school's class.
    void init()
    {
        m_fixture = std::make_unique<RepositoryFixture>();
        // Two rows are there to trip a careless query. C has a NULL name, which tests sorting and
        // the empty name. X belongs to school s2 but has the same class master as A, so a count
        // that forgot the school would give "master" 2 classes and 31 pupils instead of 1 and 30.
        QStringList rows {
            u"INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('sci', 's1', 'Sciences', 'hod')"_s,
            u"INSERT INTO department (id, school_id, name) VALUES ('lang', 's1', 'Languages')"_s,
            u"INSERT INTO subject (id, school_id, name, department_id) VALUES ('math', 's1', 'Mathematics', 'sci')"_s,
            u"INSERT INTO subject (id, school_id, name, department_id) VALUES ('eng', 's1', 'English', 'lang')"_s,
            u"INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES ('A', 's1', 'Form 1 A', "
            "'master')"_s,
            u"INSERT INTO sub_class (id, school_id, name) VALUES ('B', 's1', 'Form 1 B')"_s,
            u"INSERT INTO sub_class (id, school_id, name) VALUES ('C', 's1', NULL)"_s,
            u"INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES ('X', 's2', 'Away', "
            "'master')"_s,
            u"INSERT INTO teacher_subject (id, person_id, subject_id) VALUES ('q1', 't1', 'math')"_s,
            u"INSERT INTO teacher_subject (id, person_id, subject_id) VALUES ('q2', 't2', 'math')"_s,
            u"INSERT INTO teacher_subject (id, person_id, subject_id) VALUES ('q3', 't3', 'eng')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('A-math', 's1', 'math', "
            "'A')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('A-eng', 's1', 'eng', "
            "'A')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) "
            "VALUES ('B-math', 's1', 'math', 'B', 't2')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) "
            "VALUES ('C-eng', 's1', 'eng', 'C', 't3')"_s,
            u"INSERT INTO student (id, school_id, current_sub_class_id, status) VALUES ('away', 's2', 'X', 'enrolled')"_s,
        };
        // i % 10 is zero for 0, 10 and 20, so three pupils are withdrawn and 27 enrolled. The
        // expected count of 30 therefore holds only if status is ignored.
        for (int i = 0; i < 30; ++i)
            rows.append(u"INSERT INTO student (id, school_id, current_sub_class_id, status) VALUES ('a%1', 's1', 'A', "
                        "'%2')"_s.arg(i)
                            .arg(i % 10 ? u"enrolled"_s : u"withdrawn"_s));
        // These pupils are inserted without a status, and still have to be counted: they are the 5
        // in t2's total of 35.
        for (int i = 0; i < 5; ++i)
            rows.append(
                u"INSERT INTO student (id, school_id, current_sub_class_id) VALUES ('b%1', 's1', 'B')"_s.arg(i));
        m_fixture->seed(rows);
    }
    void cleanup() { m_fixture.reset(); }

    // Each row pairs an offering with a person. A-math has no teacher, so qualification decides;
    // B-math has t2, so the assignment decides and t1's qualification no longer helps.
    void theTeachingRule_data()
    {
        QTest::addColumn<QString>("offering");
        QTest::addColumn<std::optional<QString>>("person");
        QTest::addColumn<bool>("owned");
        // The values are declared as optionals because the type streamed into a row must be
        // exactly the column's type; a plain QString would not fit the "person" column.
        const std::optional<QString> t1 = u"t1"_s;
        const std::optional<QString> t2 = u"t2"_s;
        const std::optional<QString> t3 = u"t3"_s;
        QTest::newRow("unassigned, qualified") << u"A-math"_s << t1 << true;
        QTest::newRow("unassigned, another qualified teacher") << u"A-math"_s << t2 << true;
        QTest::newRow("unassigned, not qualified") << u"A-math"_s << t3 << false;
        QTest::newRow("assigned to another, though qualified") << u"B-math"_s << t1 << false;
        QTest::newRow("assigned to the person") << u"B-math"_s << t2 << true;
        // A missing person owns nothing, even an offering that has no teacher: two missing values
        // must not count as a match.
        QTest::newRow("no person") << u"A-math"_s << std::optional<QString>() << false;
        QTest::newRow("no such offering") << u"Z"_s << t1 << false;
    }
    void theTeachingRule()
    {
        QFETCH(QString, offering);
        QFETCH(std::optional<QString>, person);
        QFETCH(bool, owned);
        QCOMPARE(run(m_scope.ownsOffering(offering, person)), owned);
    }

    void classMasters()
    {
        QVERIFY(run(m_scope.isClassMaster(u"master"_s, u"A"_s)));
        QVERIFY(!run(m_scope.isClassMaster(u"master"_s, u"B"_s)));
        QVERIFY(!run(m_scope.isClassMaster(std::nullopt, u"A"_s)));
        // B has no class master, so here a missing person meets a missing master. A comparison
        // that treated the two as equal would make everyone without a person record the master of
        // B.
        QVERIFY(!run(m_scope.isClassMaster(std::nullopt, u"B"_s)));
        QVERIFY(!run(m_scope.isClassMaster(u"master"_s, u"nowhere"_s)));
        // The class master sees every offering of the class, by subject name.
        QCOMPARE(
            offeringIds(run(m_scope.offerings(false, u"master"_s, u"A"_s))), (QStringList {u"A-eng"_s, u"A-math"_s}));
        // Being master of A gives nothing in B, and "master" has no subject that could open the
        // maths offering there.
        QVERIFY(run(m_scope.offerings(false, u"master"_s, u"B"_s)).isEmpty());
    }

    void whatATeacherSees()
    {
        QCOMPARE(offeringIds(run(m_scope.offerings(false, u"t1"_s, u"A"_s))), QStringList {u"A-math"_s});
        // t1 is qualified for maths, but the maths in B is assigned to t2, so the class is empty
        // for t1.
        QVERIFY(run(m_scope.offerings(false, u"t1"_s, u"B"_s)).isEmpty());
        QCOMPARE(classIds(run(m_scope.subClasses(false, u"t1"_s, u"s1"_s))), QStringList {u"A"_s});
        // t2 reaches A through the unassigned maths and B through the assignment, so both routes
        // have to end up in one list.
        QCOMPARE(classIds(run(m_scope.subClasses(false, u"t2"_s, u"s1"_s))), (QStringList {u"A"_s, u"B"_s}));
        // C comes first because its missing name sorts before "Form 1 A".
        QCOMPARE(classIds(run(m_scope.subClasses(false, u"t3"_s, u"s1"_s))), (QStringList {u"C"_s, u"A"_s}));
        // X is missing although the same person is its master, because the query is for school s1.
        QCOMPARE(classIds(run(m_scope.subClasses(false, u"master"_s, u"s1"_s))), QStringList {u"A"_s});
        QVERIFY(run(m_scope.subClasses(false, std::nullopt, u"s1"_s)).isEmpty());
        QVERIFY(run(m_scope.subClasses(false, u"nobody"_s, u"s1"_s)).isEmpty());
    }

    void aHeadOfDepartmentWhoTeachesNothing()
    {
        QCOMPARE(run(m_scope.headedDepartments(u"hod"_s)), QStringList {u"sci"_s});
        // The department's subject is offered in A and B. C has only English, which belongs to the
        // other department, so it stays out.
        QCOMPARE(classIds(run(m_scope.subClasses(false, u"hod"_s, u"s1"_s))), (QStringList {u"A"_s, u"B"_s}));
        QCOMPARE(offeringIds(run(m_scope.offerings(false, u"hod"_s, u"A"_s))), QStringList {u"A-math"_s});
        // Heading a department widens what a person may see but is not teaching, so the dashboard
        // counts stay at zero.
        QCOMPARE(run(m_scope.myCounts(u"hod"_s, u"s1"_s)), TeachingCounts {});
    }

    // With the flag set no person is needed, but the school and class limits still hold: X of
    // school s2 is not in the list.
    void theAllFlag()
    {
        const QList<SubClassScope> all = run(m_scope.subClasses(true, std::nullopt, u"s1"_s));
        QCOMPARE(classIds(all), (QStringList {u"C"_s, u"A"_s, u"B"_s}));
        // The NULL name arrives as an empty string. QString compares null and empty as equal, so
        // this does not tell the two apart.
        QCOMPARE(all[0].name, QString());
        const QList<OfferingScope> offerings = run(m_scope.offerings(true, std::nullopt, u"A"_s));
        QCOMPARE(offeringIds(offerings), (QStringList {u"A-eng"_s, u"A-math"_s}));
        QCOMPARE(offerings[1].subjectId, u"math"_s);
        QCOMPARE(offerings[1].name, u"Mathematics"_s);
    }

    // The three numbers are classes, pupils and subjects, in that order.
    void dashboardCounts_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<TeachingCounts>("counts");
        // Class master of A only: its 30 pupils of every status and its two subjects.
        QTest::newRow("class master of one 30-pupil class") << u"master"_s << TeachingCounts {1, 30, 2};
        QTest::newRow("maths in A (unassigned)") << u"t1"_s << TeachingCounts {1, 30, 1};
        // 30 pupils in A plus 5 in B make 35. Maths is taught in both classes but counts once, so
        // the subjects are distinct ones and not offerings.
        QTest::newRow("maths in A and B") << u"t2"_s << TeachingCounts {2, 35, 1};
        // C has no pupils, so it adds a class and leaves the total at the 30 of A.
        QTest::newRow("English in A and C") << u"t3"_s << TeachingCounts {2, 30, 1};
        QTest::newRow("nobody") << u"nobody"_s << TeachingCounts {};
    }
    void dashboardCounts()
    {
        QFETCH(QString, person);
        QFETCH(TeachingCounts, counts);
        QCOMPARE(run(m_scope.myCounts(person, u"s1"_s)), counts);
    }

    // The same questions get real answers while the database is open, for example {1, 30, 2} for
    // the class master, so the empty results here come from the reset alone. The calls must return
    // and not wait for a database, and the all flag makes no difference.
    void aClosedDatabaseAnswersNothing()
    {
        // The fixture has already opened and seeded the database at this point; the next init
        // builds a new one, so the reset does not reach other tests.
        local::powerSyncReady.resetForTesting();
        QCOMPARE(run(m_scope.myCounts(u"master"_s, u"s1"_s)), TeachingCounts {});
        QVERIFY(!run(m_scope.isClassMaster(u"master"_s, u"A"_s)));
        QVERIFY(!run(m_scope.ownsOffering(u"A-math"_s, u"t1"_s)));
        QVERIFY(run(m_scope.offerings(true, std::nullopt, u"A"_s)).isEmpty());
        QVERIFY(run(m_scope.subClasses(true, std::nullopt, u"s1"_s)).isEmpty());
    }

private:
    std::unique_ptr<RepositoryFixture> m_fixture;
    const TeachingScope m_scope {};
};

// The object has no parent, so whoever calls this has to delete it.
QObject* createTeachingScopeTest()
{
    return new TestTeachingScope;
}

#include "test_teaching_scope.moc"

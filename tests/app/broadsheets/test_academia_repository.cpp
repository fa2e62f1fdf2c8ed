/*
 * Checks which classes, subjects and periods a person may see in the broadsheet area, and what a
 * computed class broadsheet contains, by running the repository's tasks to completion with runTask
 * against a local database. Each test function, and each data row of a data-driven one, starts
 * from a fresh database, so a test seeds its own rows before it asks the repository anything. The
 * scope tests share one small two-school data set, while the calendar and broadsheet tests bring
 * their own. A scope is computed first and then handed to the broadsheet call, which takes it as
 * an argument.
 */
#include "../reportcards/report_class_fixture.h"
#include "core/async/run_task.h"
#include "features/broadsheets/data/academia_repository.h"
#include "features/reportcards/data/class_cards.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::broadsheets;
using quillora::async::runTask;

namespace {

// School s1: level L1 (Form 1) with classes A (class master tina) and B, level L2 with class E and no offering.
// Sciences (head hana) has maths and physics, Languages has english; history has no department. A takes maths and
// english, B physics and english; maths of A is tina's, english of B nobody's, physics of B otto's. tina is
// qualified for maths, english and physics. A second school s2 has a class and offering of its own.
void seedSchool(const quillora::testing::LocalDatabaseFixture& db)
{
    // Row order matters here: class B goes in before A, Sciences before Languages and Maths before
    // English. The sorted lists expected in scopeLists therefore cannot come from insertion order.
    // In each statement the adjacent literals join into one string before the _s suffix applies.
    for (const QString& sql : {
             u"INSERT INTO person (id, full_name) VALUES ('tina', 'Tina Teacher'), ('hana', 'Hana Head'), "
             "('otto', 'Otto Other')"_s,
             u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 's1', 'Form 1', 1), "
             "('L2', 's1', 'Form 2', 2), ('LX', 's2', 'Other', 1)"_s,
             u"INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
             "('B', 's1', 'L1', 'Form 1 B', NULL), ('A', 's1', 'L1', 'Form 1 A', 'tina'), "
             "('E', 's1', 'L2', 'Form 2 E', NULL), ('X', 's2', 'LX', 'Elsewhere', 'tina')"_s,
             u"INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('sci', 's1', 'Sciences', 'hana'), "
             "('lang', 's1', 'Languages', NULL)"_s,
             u"INSERT INTO subject (id, school_id, name, department_id) VALUES ('mat', 's1', 'Maths', 'sci'), "
             "('phy', 's1', 'Physics', 'sci'), ('eng', 's1', 'English', 'lang'), ('his', 's1', 'History', NULL), "
             "('xs', 's2', 'Other', NULL)"_s,
             u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
             "('oAm', 's1', 'mat', 'A', 'tina'), ('oAe', 's1', 'eng', 'A', 'otto'), ('oBp', 's1', 'phy', 'B', 'otto'), "
             "('oBe', 's1', 'eng', 'B', NULL), ('oX', 's2', 'xs', 'X', NULL)"_s,
             u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES "
             "('t1', 's1', 'tina', 'mat'), ('t2', 's1', 'tina', 'eng'), ('t3', 's1', 'tina', 'phy'), "
             "('t4', 's2', 'tina', 'xs')"_s,
         })
        db.execute(sql);
}

// Turns a set of pairs into texts such as "A/mat" that QCOMPARE can print and compare.
QStringList pairTexts(const QSet<OfferingPair>& pairs)
{
    QStringList texts;
    for (const OfferingPair& pair : pairs)
        texts << pair.classId + u'/' + pair.subjectId;
    // QSet iterates in no fixed order, so without the sort the comparison could differ from run to
    // run. Expected lists must be written in the same order, for example "A/eng" before "A/mat".
    texts.sort();
    return texts;
}

// Keeps the order of the input, unlike pairTexts, because scopeLists also checks how the classes
// are ordered.
QStringList classIds(const QList<ScopeClass>& classes)
{
    QStringList ids;
    for (const ScopeClass& entry : classes)
        ids << entry.id;
    return ids;
}

} // namespace

// QTest stores table values by meta type, so custom column types are declared here, at global
// scope and before addColumn and QFETCH use them. QList<AcademiaTab> needs no line of its own,
// since Qt derives it from the element type.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(AcademiaTab)

class TestAcademiaRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. The card cache is
    // cleared as well as the database replaced, so that cards from an earlier test cannot answer
    // for the new data.
    void init()
    {
        reportcards::clearClassCardsCache();
        m_db = std::make_unique<quillora::testing::LocalDatabaseFixture>();
    }
    // Also runs after a failed check. Releasing the fixture here means the old one is gone before
    // init builds the next; the assignment in init alone would construct the new one first.
    void cleanup() { m_db.reset(); }

    // Each row gives a person and roles, the tabs they should open, and the class/subject pairs
    // expected on one chosen tab.
    void scopeOfEachStanding_data()
    {
        QTest::addColumn<std::optional<QString>>("person");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QList<AcademiaTab>>("tabs");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("pairs");

        // Tina is qualified for english and physics of B too, but physics is otto's.
        QTest::newRow("teacher") << std::optional(u"tina"_s) << QStringList {u"teacher"_s}
                                 << QList<AcademiaTab> {AcademiaTab::subjects} << u"subjects"_s
                                 << QStringList {u"A/mat"_s, u"B/eng"_s};
        // The class master tab shows the whole of class A, so A/eng appears although otto teaches
        // it.
        QTest::newRow("class master") << std::optional(u"tina"_s) << QStringList {u"class_master"_s}
                                      << QList<AcademiaTab> {AcademiaTab::subclass, AcademiaTab::subjects}
                                      << u"subclass"_s << QStringList {u"A/eng"_s, u"A/mat"_s};
        // Sciences has an offering in A (maths) and in B (physics), which brings both classes in
        // whole, English included.
        QTest::newRow("head of sciences, whole classes")
            << std::optional(u"hana"_s) << QStringList {u"hod"_s}
            << QList<AcademiaTab> {AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects}
            << u"subclass"_s << QStringList {u"A/eng"_s, u"A/mat"_s, u"B/eng"_s, u"B/phy"_s};
        // Same person on the department tab: the pairs shrink to the subjects of Sciences.
        QTest::newRow("head of sciences, department")
            << std::optional(u"hana"_s) << QStringList {u"hod"_s}
            << QList<AcademiaTab> {AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects}
            << u"department"_s << QStringList {u"A/mat"_s, u"B/phy"_s};
        // Tina heads no department, so the result equals the plain teacher row. Being class master
        // of A adds no subclass tab either, as that role is not in the list.
        QTest::newRow("hod role without a department")
            << std::optional(u"tina"_s) << QStringList {u"hod"_s} << QList<AcademiaTab> {AcademiaTab::subjects}
            << u"subjects"_s << QStringList {u"A/mat"_s, u"B/eng"_s};
        QTest::newRow("principal") << std::optional<QString>() << QStringList {u"principal"_s}
                                   << QList<AcademiaTab> {AcademiaTab::classes, AcademiaTab::department,
                                          AcademiaTab::subclass, AcademiaTab::subjects}
                                   << u"classes"_s << QStringList {u"A/eng"_s, u"A/mat"_s, u"B/eng"_s, u"B/phy"_s};
        QTest::newRow("teacher not known on the device") << std::optional<QString>() << QStringList {u"teacher"_s}
                                                         << QList<AcademiaTab>() << u"subjects"_s << QStringList();
        // Tina has an offering and qualifications, yet this role opens nothing: the role decides
        // before the assignments count.
        QTest::newRow("secretary") << std::optional(u"tina"_s) << QStringList {u"secretary"_s} << QList<AcademiaTab>()
                                   << u"subjects"_s << QStringList();
    }
    void scopeOfEachStanding()
    {
        QFETCH(std::optional<QString>, person);
        QFETCH(QStringList, roles);
        QFETCH(QList<AcademiaTab>, tabs);
        QFETCH(QString, tab);
        QFETCH(QStringList, pairs);
        seedSchool(*m_db);
        const AcademiaScope scope = runTask(AcademiaRepository().scope(person, roles, u"s1"_s));
        QCOMPARE(scope.tabs(), tabs);
        // Text other than the first three falls through to subjects, so a row for a new tab needs
        // its own branch here.
        const AcademiaTab shown = tab == u"classes"_s ? AcademiaTab::classes
            : tab == u"department"_s                  ? AcademiaTab::department
            : tab == u"subclass"_s                    ? AcademiaTab::subclass
                                                      : AcademiaTab::subjects;
        QCOMPARE(pairTexts(scope.pairs(shown)), pairs);
        // The class without offerings is on no tab; nothing of the other school is in scope.
        for (AcademiaTab any :
            {AcademiaTab::classes, AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects})
            QVERIFY(!classIds(scope.classesFor(any)).contains(u"E"_s));
        // Tina is class master of X and qualified for xs, so it is the school id that keeps oX
        // out.
        QVERIFY(!scope.offeringSubjects.contains(u"oX"_s));
    }

    void scopeLists()
    {
        seedSchool(*m_db);
        const AcademiaScope scope = runTask(AcademiaRepository().scope(u"tina"_s, {u"principal"_s}, u"s1"_s));
        QVERIFY(scope.leader);
        // E stays in the full class list although it has no offering and appears on no tab.
        QCOMPARE(classIds(scope.classes), (QStringList {u"A"_s, u"B"_s, u"E"_s}));
        QCOMPARE(scope.classes.first().master, u"Tina Teacher"_s);
        QCOMPARE(scope.classes[1].master, std::nullopt);
        QCOMPARE(scope.classes.first().levelName, u"Form 1"_s);
        QCOMPARE(scope.departments.first().name, u"Languages"_s);
        QCOMPARE(scope.subjects.first().name, u"English"_s);
        QCOMPARE(scope.deptOf(u"his"_s), std::nullopt);
        QCOMPARE(scope.offeringSubjects.value(u"oBp"_s), u"phy"_s);
        QVERIFY(scope.ledClasses.isEmpty()); // not a class master by role
        QCOMPARE(scope.subjectsFor(AcademiaTab::subjects).size(), 3); // history has no offering

        // The seeded rows are still there, but with the ready flag reset both calls return their
        // empty values. This comes last because the checks above need the flag set.
        local::powerSyncReady.resetForTesting();
        QCOMPARE(runTask(AcademiaRepository().scope(u"tina"_s, {u"principal"_s}, u"s1"_s)), AcademiaScope::empty());
        QCOMPARE(runTask(AcademiaRepository().calendar(u"s1"_s)), AcademiaCalendar());
    }

    void calendarProposesTheCurrentPeriod()
    {
        // The flags disagree on purpose of the check below: y1 is marked current, while the
        // current term b1 belongs to y2. Sequence 2 is inserted before Sequence 1, so their order
        // must come from sorting.
        for (const QString& sql : {
                 u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
                 "('y1', 's1', '2024-2025', '2024-09-01', 1), ('y2', 's1', '2025-2026', '2025-09-01', 0)"_s,
                 u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, is_current) VALUES "
                 "('a1', 's1', 'y1', 'Term 1', 1, 0), ('b1', 's1', 'y2', 'Term 1', 1, 1), "
                 "('b2', 's1', 'y2', 'Term 2', 2, 0)"_s,
                 u"INSERT INTO sequence (id, school_id, term_id, name, sort_order) VALUES "
                 "('s2', 's1', 'b1', 'Sequence 2', 2), ('s1', 's1', 'b1', 'Sequence 1', 1)"_s,
                 u"INSERT INTO sequence_window (id, school_id, sequence_id, starts_on) VALUES "
                 "('w1', 's1', 's1', '2025-09-10'), ('w2', 's1', 's2', '2025-10-20')"_s,
             })
            m_db->execute(sql);
        const AcademiaRepository repository;
        const AcademiaCalendar early = runTask(repository.calendar(u"s1"_s, QDate(2025, 9, 1)));
        QCOMPARE(early.years.size(), 2);
        QCOMPARE(early.years.first().id, u"y2"_s);
        QCOMPARE(early.years.first().terms.size(), 2);
        QCOMPARE(early.years.first().terms.first().sequences.first().id, u"s1"_s);
        QCOMPARE(early.termId, u"b1"_s);
        QCOMPARE(early.yearId, u"y2"_s); // the current term's year, though y1 is marked current
        QCOMPARE(early.sequenceId, u"s1"_s); // no window started yet: the first sequence
        // 1 October lies after the first window's start (10 September) and before the second's (20
        // October), so s1 holds. By 1 November both have started and the later one, s2, wins.
        QCOMPARE(runTask(repository.calendar(u"s1"_s, QDate(2025, 10, 1))).sequenceId, u"s1"_s);
        QCOMPARE(runTask(repository.calendar(u"s1"_s, QDate(2025, 11, 1))).sequenceId, u"s2"_s);

        // With no current term and no sequences left, the calendar has to fall back. The
        // sequence_window rows remain, yet must not yield a sequence id.
        m_db->execute(u"UPDATE term SET is_current = 0"_s);
        m_db->execute(u"DELETE FROM sequence WHERE term_id = 'b1'"_s);
        const AcademiaCalendar plain = runTask(repository.calendar(u"s1"_s, QDate(2025, 11, 1)));
        QCOMPARE(plain.termId, u"a1"_s); // the first term read
        QCOMPARE(plain.yearId, u"y1"_s);
        QCOMPARE(plain.sequenceId, std::nullopt);
    }

    void broadsheetOfAClass()
    {
        reportcards::testing::ReportClassFixture::seed(*m_db, 7);
        const AcademiaRepository repository;
        const AcademiaScope scope = runTask(repository.scope(std::nullopt, {u"principal"_s}, u"s1"_s));
        // One class is requested, so the callback is expected once, with the count 1.
        QList<int> progress;
        const BroadsheetResult result = runTask(repository.broadsheet(
            {}, {u"c1"_s}, [&progress](int done) { progress << done; },
            {tpl::ReportPeriod::term, std::nullopt, u"t1"_s}, u"s1"_s, scope, std::nullopt));
        QCOMPARE(progress, QList<int> {1});
        QCOMPARE(result.sheet.rows.size(), 7);
        QCOMPARE(result.sheet.subjects.size(), 15);
        QVERIFY(result.card.has_value());
        QVERIFY(result.letterhead);
        // The sheet's averages are the cards' own.
        const reportcards::ClassCards cards = runTask(
            reportcards::classResultDocs({}, tpl::ReportPeriod::term, u"s1"_s, std::nullopt, u"c1"_s, u"t1"_s));
        for (const reportcards::ReportCardDocument& card : cards.docs) {
            // Rows are matched by student id, so the check does not depend on sheet and cards
            // sharing an order.
            const auto row = std::find_if(result.sheet.rows.begin(), result.sheet.rows.end(),
                [&](const BroadsheetRow& r) { return r.studentId == card.student.id; });
            // QVERIFY returns from the test on failure, so the end iterator is never dereferenced
            // below.
            QVERIFY(row != result.sheet.rows.end());
            QCOMPARE(row->average, card.generalAverage);
            QCOMPARE(*row->rank, card.placement.rank);
        }

        // With no classes chosen the result has no rows, no card and a default layout, but still
        // carries a letterhead with the state header.
        const BroadsheetResult empty = runTask(
            repository.broadsheet({}, {}, {}, {tpl::ReportPeriod::term, std::nullopt, u"t1"_s}, u"s1"_s, scope, {}));
        QVERIFY(empty.sheet.rows.isEmpty());
        QCOMPARE(empty.card, std::nullopt);
        QCOMPARE(empty.layout, tpl::ReportTemplate {});
        QVERIFY(empty.letterhead->settings().stateHeader);
        QCOMPARE(empty.letterhead->settings().stateLinesFr.first(), u"RÉPUBLIQUE DU CAMEROUN"_s);
    }

private:
    // Null between cleanup and the next init, so it is usable only inside a test function.
    std::unique_ptr<quillora::testing::LocalDatabaseFixture> m_db;
};

// Generates main, which runs the private slots as tests. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAcademiaRepository)
#include "test_academia_repository.moc"

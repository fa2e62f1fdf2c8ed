/*
 * Checks which pairs of class and subject a person may see on the tabs of an AcademiaScope, and
 * the lists of classes, subjects and departments derived from those pairs. A test starts from the
 * one fixture, school(), which grants no standing, and then sets the fields that make a teacher, a
 * department head, a class master or a leader. The expected pairs follow from the fixture's
 * offerings, so changing an offering changes the expected values in both tests. Pairs come back as
 * an unordered set and are turned into sorted text before they are compared.
 */
#include "quillora_domain/broadsheets/academia_scope.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::broadsheets;

namespace {

// Classes A and B, and an empty class E; sciences (maths, physics) and languages (english); history has no
// department and no offering. A takes maths and english, B physics and english.
AcademiaScope school()
{
    AcademiaScope scope;
    scope.classes = {{u"A"_s, u"l1"_s, u"Form 1"_s, u"Ada"_s, u"Form 1 A"_s},
        {u"B"_s, u"l1"_s, u"Form 1"_s, std::nullopt, u"Form 1 B"_s},
        {u"E"_s, u"l2"_s, u"Form 2"_s, std::nullopt, u"E"_s}};
    scope.departments = {{u"lang"_s, u"Languages"_s}, {u"sci"_s, u"Sciences"_s}};
    // History carries no department, and the offerings below leave it out, so it must drop out of
    // subject lists even for a leader.
    scope.subjects
        = {{u"lang"_s, u"Languages"_s, u"eng"_s, u"English"_s}, {std::nullopt, std::nullopt, u"his"_s, u"History"_s},
            {u"sci"_s, u"Sciences"_s, u"mat"_s, u"Maths"_s}, {u"sci"_s, u"Sciences"_s, u"phy"_s, u"Physics"_s}};
    // An offering ties a class to a subject. Both classes take English, while maths and physics
    // are taken by one class each; that difference is what lets the filters below be told apart.
    scope.offerings = {{u"A"_s, u"mat"_s}, {u"A"_s, u"eng"_s}, {u"B"_s, u"phy"_s}, {u"B"_s, u"eng"_s}};
    return scope;
}

// Keeps the order of the list it is given, so comparisons made with it also check the order of the
// classes.
QStringList ids(const QList<ScopeClass>& classes)
{
    QStringList result;
    for (const ScopeClass& entry : classes)
        result << entry.id;
    return result;
}

// A QSet has no fixed order, so the texts are sorted; expected lists must therefore be written in
// sorted order, as in "A/eng", "A/mat", "B/eng".
QStringList pairTexts(const QSet<OfferingPair>& pairs)
{
    QStringList result;
    for (const OfferingPair& pair : pairs)
        result << pair.classId + u'/' + pair.subjectId;
    result.sort();
    return result;
}

} // namespace

// QFETCH and addColumn carry values through Qt's meta-type system, so these types must be declared
// to it at global scope before the test class uses them.
Q_DECLARE_METATYPE(AcademiaScope)
Q_DECLARE_METATYPE(AcademiaTab)

class TestAcademiaScope : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three list columns hold the pairs expected on the department, subclass and subjects
    // tabs, in that order.
    void whatEachStandingSees_data()
    {
        QTest::addColumn<AcademiaScope>("scope");
        QTest::addColumn<QList<AcademiaTab>>("tabs");
        QTest::addColumn<QStringList>("department");
        QTest::addColumn<QStringList>("subclass");
        QTest::addColumn<QStringList>("subjects");

        // Teaching a pair opens just the subjects tab, with that pair alone: teaching English in B
        // shows neither English in A nor physics in B.
        AcademiaScope teacher = school();
        teacher.taughtPairs = {{u"B"_s, u"eng"_s}};
        QTest::newRow("teacher") << teacher << QList<AcademiaTab> {AcademiaTab::subjects} << QStringList()
                                 << QStringList() << QStringList {u"B/eng"_s};

        // Heading sciences gives the science pairs, A/mat and B/phy, on the department tab. The
        // subclass tab widens this to whatever those two classes take, which brings in English;
        // the subjects tab stays with the science pairs.
        AcademiaScope hod = school();
        hod.headedDepartments = {u"sci"_s};
        QTest::newRow("head of sciences")
            << hod << QList<AcademiaTab> {AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects}
            << QStringList {u"A/mat"_s, u"B/phy"_s} << QStringList {u"A/eng"_s, u"A/mat"_s, u"B/eng"_s, u"B/phy"_s}
            << QStringList {u"A/mat"_s, u"B/phy"_s};

        // Leading A shows all of A's subjects on both tabs. The pair taught in B joins them on the
        // subjects tab but not on the subclass tab, because B is not a led class.
        AcademiaScope master = school();
        master.ledClasses = {u"A"_s};
        master.taughtPairs = {{u"B"_s, u"phy"_s}};
        QTest::newRow("class master who teaches")
            << master << QList<AcademiaTab> {AcademiaTab::subclass, AcademiaTab::subjects} << QStringList()
            << QStringList {u"A/eng"_s, u"A/mat"_s} << QStringList {u"A/eng"_s, u"A/mat"_s, u"B/phy"_s};

        AcademiaScope principal = school();
        principal.leader = true;
        const QStringList all {u"A/eng"_s, u"A/mat"_s, u"B/eng"_s, u"B/phy"_s};
        QTest::newRow("principal") << principal
                                   << QList<AcademiaTab> {AcademiaTab::classes, AcademiaTab::department,
                                          AcademiaTab::subclass, AcademiaTab::subjects}
                                   << all << all << all;

        QTest::newRow("nobody") << AcademiaScope::empty() << QList<AcademiaTab>() << QStringList() << QStringList()
                                << QStringList();
    }
    void whatEachStandingSees()
    {
        QFETCH(AcademiaScope, scope);
        QFETCH(QList<AcademiaTab>, tabs);
        QFETCH(QStringList, department);
        QFETCH(QStringList, subclass);
        QFETCH(QStringList, subjects);
        QCOMPARE(scope.tabs(), tabs);
        QCOMPARE(pairTexts(scope.pairs(AcademiaTab::department)), department);
        QCOMPARE(pairTexts(scope.pairs(AcademiaTab::subclass)), subclass);
        QCOMPARE(pairTexts(scope.pairs(AcademiaTab::subjects)), subjects);
        // The classes tab belongs to leaders; asking for its pairs with any other standing must
        // give nothing rather than fall back to another tab's pairs.
        if (!scope.leader)
            QVERIFY(scope.pairs(AcademiaTab::classes).isEmpty());
        // A class without offerings is on no tab, even for a principal.
        for (AcademiaTab tab :
            {AcademiaTab::classes, AcademiaTab::department, AcademiaTab::subclass, AcademiaTab::subjects})
            QVERIFY(!ids(scope.classesFor(tab)).contains(u"E"_s));
    }

    void listsBehindATab()
    {
        AcademiaScope principal = school();
        principal.leader = true;
        QCOMPARE(ids(principal.classesFor(AcademiaTab::classes)), (QStringList {u"A"_s, u"B"_s}));
        // The last argument narrows by subject: physics is offered in B alone, so A drops out.
        QCOMPARE(ids(principal.classesFor(AcademiaTab::subjects, std::nullopt, u"phy"_s)), QStringList {u"B"_s});
        // The second argument narrows by department: languages holds English, which both classes
        // take.
        QCOMPARE(ids(principal.classesFor(AcademiaTab::department, u"lang"_s)), (QStringList {u"A"_s, u"B"_s}));
        QStringList subjects;
        for (const ScopeSubject& subject : principal.subjectsFor(AcademiaTab::subjects))
            subjects << subject.id;
        QCOMPARE(subjects, (QStringList {u"eng"_s, u"mat"_s, u"phy"_s})); // history has no offering
        QCOMPARE(principal.departmentsFor(AcademiaTab::department).size(), 2);
        QCOMPARE(principal.deptOf(u"mat"_s), u"sci"_s);
        // A subject without a department and an unknown subject id give the same empty answer, so
        // a caller cannot tell the two apart by it.
        QCOMPARE(principal.deptOf(u"his"_s), std::nullopt);
        QCOMPARE(principal.deptOf(u"nope"_s), std::nullopt);

        AcademiaScope hod = school();
        hod.headedDepartments = {u"sci"_s};
        // The same person gets two departments on the subclass tab and one on the department tab,
        // since the list follows the pairs visible on the tab asked for.
        const QList<ScopeDepartment> departments = hod.departmentsFor(AcademiaTab::subclass);
        QCOMPARE(departments.size(), 2); // english is seen in the classes that take sciences
        QCOMPARE(hod.departmentsFor(AcademiaTab::department).size(), 1);
    }
};

QTEST_APPLESS_MAIN(TestAcademiaScope)
#include "test_academia_scope.moc"

// The assignment dialog's plan (which scopes get which choice), where a class's choice comes from, and the
// repository writing all of a dialog's choices in one transaction.
#include "core/async/run_task.h"
#include "features/report_templates/data/template_repository.h"
#include "features/template_design/domain/assignment_plan.h"
#include "support/local_database_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::template_design;
using report_templates::TemplateRepository;

// Follows a request from the dialog through assignmentChoices to a flat list of choices, and from
// there through assignAll into rows of report_card_template_assignment. The plan, the origin
// lookup and the parsing of picked values are checked on plain values. Only the last test opens a
// database, and it counts rows with SQL instead of asking the repository. The two metatypes let
// the request and the expected list travel as columns of a QTest data table.
Q_DECLARE_METATYPE(AssignmentRequest)
Q_DECLARE_METATYPE(QList<AssignmentChoice>)

namespace {

const auto term = ReportPeriod::term;
const auto annual = ReportPeriod::annual;

// The fields are filled by position: period, class, level, school template, built-in. Swapping two
// of the optional strings would still compile.
AssignmentChoice classChoice(ReportPeriod period, const QString& classId)
{
    return {period, classId, std::nullopt, u"T1"_s, std::nullopt};
}

} // namespace

class TestTemplateAssignments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choicesOfTheDialog_data()
    {
        QTest::addColumn<AssignmentRequest>("request");
        QTest::addColumn<QList<AssignmentChoice>>("expected");
        const std::optional<QString> t1 = u"T1"_s;
        // Periods form the outer loop and classes the inner one: 2 periods by 3 classes give 6
        // choices, all of term before annual. The classes keep the order c2, c1, c3 of the
        // request, so nothing is sorted, and level L1 is ignored because the scope is the classes.
        QTest::newRow("two periods, three classes")
            << AssignmentRequest {{term, annual}, AssignmentScope::chosenClasses, {u"L1"_s},
                   {u"c2"_s, u"c1"_s, u"c3"_s}, t1, std::nullopt}
            << QList<AssignmentChoice> {classChoice(term, u"c2"_s), classChoice(term, u"c1"_s),
                   classChoice(term, u"c3"_s), classChoice(annual, u"c2"_s), classChoice(annual, u"c1"_s),
                   classChoice(annual, u"c3"_s)};
        // The whole school is one choice per period with both class and level empty.
        QTest::newRow("whole school, a built-in") << AssignmentRequest {{annual}, AssignmentScope::wholeSchool, {}, {},
            std::nullopt, u"builtin:classic-annual"_s}
                                                  << QList<AssignmentChoice> {{annual, std::nullopt, std::nullopt,
                                                         std::nullopt, u"builtin:classic-annual"_s}};
        QTest::newRow("levels, the chosen classes left aside")
            << AssignmentRequest {{term}, AssignmentScope::chosenLevels, {u"L2"_s}, {u"c1"_s}, t1, std::nullopt}
            << QList<AssignmentChoice> {{term, std::nullopt, u"L2"_s, t1, std::nullopt}};
        QTest::newRow("no period") << AssignmentRequest {{}, AssignmentScope::wholeSchool, {}, {}, t1, std::nullopt}
                                   << QList<AssignmentChoice> {};
        // An empty level list yields nothing. It falls back neither to class c1 nor to a choice
        // for the whole school, which would overwrite far more than was asked.
        QTest::newRow("levels, none chosen") << AssignmentRequest {{term}, AssignmentScope::chosenLevels, {}, {u"c1"_s},
            t1, std::nullopt} << QList<AssignmentChoice> {};
        QTest::newRow("classes, none chosen") << AssignmentRequest {{term}, AssignmentScope::chosenClasses, {u"L1"_s},
            {}, t1, std::nullopt} << QList<AssignmentChoice> {};
    }
    void choicesOfTheDialog()
    {
        QFETCH(AssignmentRequest, request);
        QFETCH(QList<AssignmentChoice>, expected);
        // Lists compare element by element, so the order of the choices is checked too.
        QCOMPARE(assignmentChoices(request), expected);
    }

    void aClassChoiceComesFromItselfItsLevelOrTheSchool()
    {
        // Fields by position: built-in, level, period, class, school template. Term has a row for
        // the school, for L1 and for c1, while annual has only the one for c2.
        QList<TemplateAssignment> assignments {
            {u"builtin:standard"_s, std::nullopt, term, std::nullopt, std::nullopt},
            {u"builtin:primary-panels"_s, u"L1"_s, term, std::nullopt, std::nullopt},
            {std::nullopt, std::nullopt, term, u"c1"_s, u"T1"_s},
            {std::nullopt, std::nullopt, annual, u"c2"_s, u"T1"_s},
        };
        QCOMPARE(originOf(assignments, term, u"L1"_s, u"c1"_s), ChoiceOrigin::ownChoice);
        // The only row of c2 is for annual, so for term the search moves on to the row of its
        // level L1.
        QCOMPARE(originOf(assignments, term, u"L1"_s, u"c2"_s), ChoiceOrigin::fromLevel);
        QCOMPARE(originOf(assignments, term, u"L2"_s, u"c3"_s), ChoiceOrigin::schoolDefault);
        QCOMPARE(originOf(assignments, annual, u"L1"_s, u"c2"_s), ChoiceOrigin::ownChoice);
        // Annual has no row for c1, for L1 or for the school. The answer is still schoolDefault,
        // so that value does not prove that a school row exists.
        QCOMPARE(originOf(assignments, annual, u"L1"_s, u"c1"_s), ChoiceOrigin::schoolDefault);
        // Unlike originOf, this asks for one exact scope: level L1 with no class.
        QCOMPARE(exactAssignment(assignments, term, u"L1"_s, std::nullopt)->baseId, u"builtin:primary-panels"_s);
        // With class and level both empty the school's row is meant. The one for term must not
        // stand in for another period.
        QVERIFY(!exactAssignment(assignments, ReportPeriod::sequence, std::nullopt, std::nullopt));
    }

    void pickedValuesNameASchoolTemplateABuiltInOrNeither()
    {
        QCOMPARE(parsePickedTemplate(u"t:abc"_s).templateId, u"abc"_s);
        QVERIFY(!parsePickedTemplate(u"t:abc"_s).baseId);
        // Only the leading "b:" is cut off; the colon inside the built-in's own id stays.
        QCOMPARE(parsePickedTemplate(u"b:builtin:standard"_s).baseId, u"builtin:standard"_s);
        QVERIFY(!parsePickedTemplate(QString()).templateId && !parsePickedTemplate(QString()).baseId);
    }

    void allChoicesAreWrittenOrNone()
    {
        testing::LocalDatabaseFixture db;
        const TemplateRepository repository;
        // c1 already has its own choice; it is replaced, the other school's row is left alone.
        async::runTask(repository.assign(term, u"s1"_s, u"c1"_s, std::nullopt, u"builtin:standard"_s));
        // Same period and class id as the row before, so only the school tells them apart.
        async::runTask(repository.assign(term, u"s2"_s, u"c1"_s, std::nullopt, u"builtin:standard"_s));
        const AssignmentRequest request {
            {term, annual}, AssignmentScope::chosenClasses, {}, {u"c1"_s, u"c2"_s, u"c3"_s}, u"T1"_s, std::nullopt};
        async::runTask(repository.assignAll(u"s1"_s, assignmentChoices(request)));
        // 2 periods by 3 classes make 6 rows. The filter on T1 leaves out the earlier built-in row
        // of c1, which must not be counted as a new one.
        QCOMPARE(db.value(u"SELECT COUNT(*) FROM report_card_template_assignment WHERE school_id = 's1' "
                          "AND template_id = 'T1' AND level_id IS NULL"_s),
            u"6"_s);
        // The 6 new rows plus the one of s2. Had the old row of s1 stayed, there would be 8.
        QCOMPARE(db.value(u"SELECT COUNT(*) FROM report_card_template_assignment"_s), u"7"_s);

        // A failure at the fourth write of another round keeps nothing of it.
        db.execute(u"DELETE FROM report_card_template_assignment"_s);
        // Temporary tables and triggers exist only on the SQLite connection that created them, so
        // the trigger can fire only for writes made through that same connection.
        db.execute(u"CREATE TEMP TABLE writes (n INTEGER)"_s);
        db.execute(u"INSERT INTO writes VALUES (0)"_s);
        // The counter rises with each insert: 1, 2 and 3 pass, 4 aborts. ABORT undoes just the
        // failing statement and leaves a surrounding transaction open, so rows from earlier
        // statements disappear only when the whole round is rolled back.
        db.execute(u"CREATE TEMP TRIGGER fourth BEFORE INSERT ON report_card_template_assignment BEGIN "
                   "UPDATE writes SET n = n + 1; "
                   "SELECT RAISE(ABORT, 'disk full') WHERE (SELECT n FROM writes) = 4; END"_s);
        bool failed = false;
        try {
            async::runTask(repository.assignAll(u"s1"_s, assignmentChoices(request)));
        } catch (...) {
            failed = true;
        }
        // The error has to reach the caller; a round that was undone silently would look like
        // success.
        QVERIFY(failed);
        // The table was emptied before the round, so a single leftover from the first three writes
        // would show here.
        QCOMPARE(db.value(u"SELECT COUNT(*) FROM report_card_template_assignment"_s), u"0"_s);

        // Choices without a template only clear their scopes.
        db.execute(u"DROP TRIGGER fourth"_s);
        // Puts a row in place so that the next call has something to clear.
        async::runTask(repository.assign(term, u"s1"_s, u"c1"_s, u"T1"_s));
        async::runTask(repository.assignAll(u"s1"_s, {{term, u"c1"_s, std::nullopt, std::nullopt, std::nullopt}}));
        QCOMPARE(db.value(u"SELECT COUNT(*) FROM report_card_template_assignment"_s), u"0"_s);
        // An empty plan is valid input: it finishes without an error and adds no row.
        async::runTask(repository.assignAll(u"s1"_s, {}));
        QCOMPARE(db.value(u"SELECT COUNT(*) FROM report_card_template_assignment"_s), u"0"_s);
    }
};

QTEST_GUILESS_MAIN(TestTemplateAssignments)
#include "test_template_assignments.moc"

// Elective subjects: who takes a subject in a term, and whether a choice of electives is valid.
#include "quillora_domain/reportcards/subject_roll.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;
namespace roll = quillora::reportcards::SubjectRoll;

using Selections = QList<SubjectSelection>;
using OptionalGroup = std::optional<QString>;
using OptionalProblem = std::optional<ChoiceProblem>;
using OptionalCount = std::optional<int>;
// These types travel through the data tables below, so they are declared before any addColumn
// names them.
Q_DECLARE_METATYPE(Selections)
Q_DECLARE_METATYPE(OptionalGroup)
Q_DECLARE_METATYPE(OptionalProblem)
Q_DECLARE_METATYPE(OptionalCount)

namespace {

// Core {maths}, electives {art, music}, at most `most` electives.
SubjectGroup sciences(std::optional<int> most = std::nullopt)
{
    // Core subjects come first, then electives, and both are sets of ids, so swapping them would
    // compile. An empty maximum means no limit.
    return {{u"maths"_s}, {u"art"_s, u"music"_s}, most};
}

// The only known group is g1, so any other id is unknown to the lookups.
const QHash<QString, SubjectGroup> kGroups {{u"g1"_s, sciences()}};

// An empty term makes the choice hold for the whole year. The argument order differs from the
// field order, which puts the student first.
SubjectSelection chose(
    const QString& subject, std::optional<QString> term = std::nullopt, const QString& student = u"p1"_s)
{
    return {student, subject, std::move(term)};
}

} // namespace

class TestSubjectRoll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // takes() is given no student id, so each row passes the selections of a single pupil.
    void takes_data()
    {
        QTest::addColumn<OptionalGroup>("group");
        QTest::addColumn<Selections>("selections");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("expected");
        const Selections artForTheYear {chose(u"art"_s)};
        const Selections musicInTerm2 {chose(u"music"_s, u"t2"_s)};

        QTest::newRow("no group: every subject") << OptionalGroup() << Selections {} << u"music"_s << u"t1"_s << true;
        // A group id that is not in the table counts like no group, so the pupil takes everything.
        QTest::newRow("unknown group: every subject")
            << OptionalGroup(u"gone"_s) << Selections {} << u"music"_s << u"t1"_s << true;
        // Core subjects need no selection.
        QTest::newRow("core") << OptionalGroup(u"g1"_s) << Selections {} << u"maths"_s << u"t1"_s << true;
        // The choice names no term, so it holds in t3 as well.
        QTest::newRow("chosen elective") << OptionalGroup(u"g1"_s) << artForTheYear << u"art"_s << u"t3"_s << true;
        QTest::newRow("elective not chosen")
            << OptionalGroup(u"g1"_s) << artForTheYear << u"music"_s << u"t1"_s << false;
        // latin is neither core nor elective in g1, so it is not taken.
        QTest::newRow("outside the group") << OptionalGroup(u"g1"_s) << artForTheYear << u"latin"_s << u"t1"_s << false;
        QTest::newRow("chosen for its term") << OptionalGroup(u"g1"_s) << musicInTerm2 << u"music"_s << u"t2"_s << true;
        // A choice made for t2 does not reach back to t1.
        QTest::newRow("chosen for another term")
            << OptionalGroup(u"g1"_s) << musicInTerm2 << u"music"_s << u"t1"_s << false;
    }
    void takes()
    {
        QFETCH(OptionalGroup, group);
        QFETCH(Selections, selections);
        QFETCH(QString, subject);
        QFETCH(QString, term);
        QTEST(roll::takes(kGroups, selections, group, subject, term), "expected");
    }

    void takers()
    {
        // Unlike in takes(), the selections of several pupils are mixed here and must be matched
        // to each pupil.
        const Selections all {chose(u"art"_s, std::nullopt, u"p1"_s), chose(u"art"_s, u"t2"_s, u"p2"_s),
            chose(u"music"_s, std::nullopt, u"p3"_s)};
        const QList<GroupMembership> pupils {
            {u"g1"_s, u"p1"_s}, {u"g1"_s, u"p2"_s}, {u"g1"_s, u"p3"_s}, {std::nullopt, u"p4"_s}};
        // p1 chose art for the year and p4 has no group; p2 chose it for t2 only and p3 chose
        // music. The extra parentheses keep the commas in the braces from splitting the macro
        // arguments.
        QCOMPARE(roll::takers(kGroups, all, pupils, u"art"_s, u"t1"_s), (QSet<QString> {u"p1"_s, u"p4"_s}));
        QCOMPARE(roll::takers(kGroups, all, pupils, u"art"_s, u"t2"_s), (QSet<QString> {u"p1"_s, u"p2"_s, u"p4"_s}));
        // maths is core for the three pupils of g1, and p4 takes every subject.
        QCOMPARE(roll::takers(kGroups, all, pupils, u"maths"_s, u"t1"_s),
            (QSet<QString> {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s}));
    }

    void check_data()
    {
        QTest::addColumn<QSet<QString>>("chosen");
        QTest::addColumn<OptionalCount>("most");
        QTest::addColumn<OptionalProblem>("expected");
        QTest::newRow("two of at most one")
            << QSet<QString> {u"art"_s, u"music"_s} << OptionalCount(1) << OptionalProblem(ChoiceProblem::tooMany);
        // Two choices also exceed the maximum of 1, so this row fixes the order: a subject that is
        // not an elective is reported before the count.
        QTest::newRow("a core subject") << QSet<QString> {u"art"_s, u"maths"_s} << OptionalCount(1)
                                        << OptionalProblem(ChoiceProblem::notAnElective);
        QTest::newRow("a subject outside")
            << QSet<QString> {u"latin"_s} << OptionalCount() << OptionalProblem(ChoiceProblem::notAnElective);
        QTest::newRow("no maximum") << QSet<QString> {u"art"_s} << OptionalCount() << OptionalProblem();
        // The limit is inclusive: two of at most two is valid.
        QTest::newRow("exactly the maximum")
            << QSet<QString> {u"art"_s, u"music"_s} << OptionalCount(2) << OptionalProblem();
        // A maximum of 0 is a real limit, unlike an empty one, and choosing nothing satisfies it.
        QTest::newRow("nothing chosen") << QSet<QString> {} << OptionalCount(0) << OptionalProblem();
    }
    void check()
    {
        QFETCH(QSet<QString>, chosen);
        QFETCH(OptionalCount, most);
        QTEST(roll::check(chosen, sciences(most)), "expected");
    }

    void groupFromRows()
    {
        // A row flagged 1 or without a flag goes to the core; 0 and 2 both go to the electives.
        const SubjectGroup group = SubjectGroup::fromRows(
            2, {{u"maths"_s, 1}, {u"english"_s, std::nullopt}, {u"art"_s, 0}, {u"music"_s, 2}});
        QCOMPARE(group.core, (QSet<QString> {u"maths"_s, u"english"_s}));
        QCOMPARE(group.electives, (QSet<QString> {u"art"_s, u"music"_s}));
        QCOMPARE(group.maxElectives, 2);
        // No rows and no maximum give the same value as a default SubjectGroup.
        QCOMPARE(SubjectGroup::fromRows(std::nullopt, {}), SubjectGroup {});
    }
};

QTEST_GUILESS_MAIN(TestSubjectRoll)
#include "test_subject_roll.moc"

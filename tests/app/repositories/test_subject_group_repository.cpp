// Subject groups: reading (NULL is_compulsory counts as compulsory, groups by name, levels), the groups of a
// level, setGroupSubjects writing only what differs in one transaction, delete clearing pupils, and the live list.
#include "repository_fixture.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/repositories/subject_group_repository.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::repositories;
using namespace quillora::repositories::testing;

// The tests change one shared set of starting rows and then look at three things: what the
// repository reads back, what the tables hold and which writes were queued.
class TestSubjectGroupRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Builds the same rows before each test. Science has math, bio and phy at F4; Arts has lit at
    // F4 and F5; Zero has neither subjects nor levels; Elsewhere belongs to another school. One
    // pupil is in Science and one in Arts.
    void init()
    {
        m_fixture = std::make_unique<RepositoryFixture>();
        m_fixture->seed({
            u"INSERT INTO subject_group (id, school_id, name, max_electives) VALUES ('sci', 's1', 'Science', 2)"_s,
            u"INSERT INTO subject_group (id, school_id, name) VALUES ('art', 's1', 'Arts')"_s,
            u"INSERT INTO subject_group (id, school_id, name) VALUES ('empty', 's1', 'Zero')"_s,
            u"INSERT INTO subject_group (id, school_id, name) VALUES ('far', 's2', 'Elsewhere')"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) "
            "VALUES ('g1', 's1', 'sci', 'math', NULL)"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) "
            "VALUES ('g2', 's1', 'sci', 'bio', 0)"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) "
            "VALUES ('g3', 's1', 'sci', 'phy', 1)"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) "
            "VALUES ('g4', 's1', 'art', 'lit', 1)"_s,
            u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) "
            "VALUES ('l1', 's1', 'sci', 'F4')"_s,
            u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) "
            "VALUES ('l2', 's1', 'art', 'F4')"_s,
            u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) "
            "VALUES ('l3', 's1', 'art', 'F5')"_s,
            u"INSERT INTO student (id, school_id, subject_group_id) VALUES ('p1', 's1', 'sci')"_s,
            u"INSERT INTO student (id, school_id, subject_group_id) VALUES ('p2', 's1', 'art')"_s,
        });
    }
    void cleanup() { m_fixture.reset(); }

    void groupsReadByName()
    {
        const QList<SubjectGroupRow> groups = run(m_repository.groups(u"s1"_s));
        // Four groups are seeded, but Elsewhere belongs to s2 and must not appear.
        QCOMPARE(groups.size(), 3);
        // Names decide the order, not ids: Arts, Science, Zero give art, sci, empty. Later tests
        // rely on this when they index the list.
        QCOMPARE(groups[0].id, u"art"_s);
        QCOMPARE(groups[0].levelIds, (QStringList {u"F4"_s, u"F5"_s}));
        QCOMPARE(groups[1].id, u"sci"_s);
        QCOMPARE(sorted(groups[1].compulsorySubjectIds), (QStringList {u"math"_s, u"phy"_s}));
        QCOMPARE(groups[1].electiveSubjectIds, QStringList {u"bio"_s});
        QCOMPARE(groups[1].maxElectives, std::optional(2));
        QCOMPARE(groups[2].id, u"empty"_s);
        QVERIFY(groups[2].compulsorySubjectIds.isEmpty() && groups[2].electiveSubjectIds.isEmpty());
        QVERIFY(groups[2].levelIds.isEmpty());
        // A missing limit reads as no value, which differs from a limit of 0.
        QCOMPARE(groups[2].maxElectives, std::nullopt);

        const QList<NamedSubjectGroup> f4 = run(m_repository.namedGroupsFor(u"s1"_s, u"F4"_s));
        QCOMPARE(f4.size(), 2);
        QCOMPARE(f4[0].name, u"Arts"_s);
        QCOMPARE(f4[1].id, u"sci"_s);
        QCOMPARE(f4[1].group.electiveSubjectIds, QStringList {u"bio"_s});
        QCOMPARE(f4[1].group.maxElectives, std::optional(2));
        // An empty level id yields an empty list, not the groups of every level.
        QVERIFY(run(m_repository.namedGroupsFor(u"s1"_s, QString())).isEmpty());
    }

    void setGroupSubjectsWritesOnlyWhatDiffersInOneTransaction()
    {
        // bio moves to compulsory; math (NULL, so compulsory already) and phy stay; chem is new as an elective and
        // also in both sets for "geo"; F4 stays and F6 comes.
        run(m_repository.setGroupSubjects(u"s1"_s, u"sci"_s, {u"math"_s, u"phy"_s, u"bio"_s, u"geo"_s},
            {u"chem"_s, u"geo"_s}, {u"F4"_s, u"F6"_s}, std::nullopt));
        const auto queued = m_fixture->queued();
        std::set<qint64> transactions;
        // Collecting the ids in a set shows at once whether the writes were split: more than one
        // element means more than one transaction.
        for (const auto& entry : queued)
            transactions.insert(entry.transactionId);
        QCOMPARE(transactions.size(), 1u);
        QStringList writes;
        // New rows get generated ids that can't be predicted. The seeded ones have at most three
        // characters here, so a longer id is replaced by "new".
        for (const auto& entry : queued)
            writes.append(local::updateTypeName(entry.op) + u' ' + entry.table + u' '
                + (entry.id.size() < 4 ? entry.id : u"new"_s));
        // The order of writes inside the transaction is not part of the check.
        writes.sort();
        // Five writes: the group loses its limit of 2, g2 turns bio compulsory, F6 is added, and
        // chem and geo each get a row. Nothing appears for math, phy or F4, because they already
        // match.
        QCOMPARE(writes,
            (QStringList {u"patch subject_group sci"_s, u"patch subject_group_subject g2"_s,
                u"put subject_group_level new"_s, u"put subject_group_subject new"_s,
                u"put subject_group_subject new"_s}));

        const SubjectGroupRow science = run(m_repository.groups(u"s1"_s))[1];
        // A subject given in both sets ends up compulsory only, so geo is listed here and missing
        // from the electives below.
        QCOMPARE(sorted(science.compulsorySubjectIds), (QStringList {u"bio"_s, u"geo"_s, u"math"_s, u"phy"_s}));
        QCOMPARE(science.electiveSubjectIds, QStringList {u"chem"_s});
        QCOMPARE(sorted(science.levelIds), (QStringList {u"F4"_s, u"F6"_s}));
        QCOMPARE(science.maxElectives, std::nullopt);
        // Being in both sets must not produce two rows for the same subject.
        QCOMPARE(m_fixture->rows(u"SELECT id FROM subject_group_subject WHERE subject_id = 'geo'"_s).size(), 1);

        // Removing the last level: out of every level's list, still among the groups.
        run(m_repository.setGroupSubjects(u"s1"_s, u"art"_s, {u"lit"_s}, {}, {}, std::nullopt));
        QCOMPARE(run(m_repository.namedGroupsFor(u"s1"_s, u"F5"_s)).size(), 0);
        QCOMPARE(run(m_repository.groups(u"s1"_s))[0].id, u"art"_s);
    }

    void addRenameAndDelete()
    {
        const QString id = run(m_repository.addGroup(u"  Commerce  "_s, u"s1"_s));
        // A UUID written with hyphens and no braces: 32 hex digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QCOMPARE(m_fixture->rows(u"SELECT name FROM subject_group WHERE id = ?"_s, {id})[0][u"name"].toString(),
            u"Commerce"_s);
        run(m_repository.renameGroup(id, u" Business "_s));
        QCOMPARE(m_fixture->rows(u"SELECT name FROM subject_group WHERE id = ?"_s, {id})[0][u"name"].toString(),
            u"Business"_s);

        // Clears the writes of the add and the rename, so the queue checked at the end holds only
        // those of the delete.
        m_fixture->seed({});
        run(m_repository.deleteGroup(u"sci"_s));
        QVERIFY(m_fixture->rows(u"SELECT id FROM subject_group WHERE id = 'sci'"_s).isEmpty());
        QVERIFY(m_fixture->rows(u"SELECT id FROM subject_group_subject WHERE subject_group_id = 'sci'"_s).isEmpty());
        QVERIFY(m_fixture->rows(u"SELECT id FROM subject_group_level WHERE subject_group_id = 'sci'"_s).isEmpty());
        // The pupil's row remains and only loses its group; the pupil in Arts, checked next, is
        // left alone.
        QVERIFY(m_fixture->rows(u"SELECT subject_group_id FROM student WHERE id = 'p1'"_s)[0][u"subject_group_id"]
                    .isNull());
        QCOMPARE(m_fixture->rows(u"SELECT subject_group_id FROM student WHERE id = 'p2'"_s)[0][u"subject_group_id"]
                     .toString(),
            u"art"_s);
        const auto queued = m_fixture->queued();
        QCOMPARE(queued.front().transactionId, queued.back().transactionId);
    }

    void theLiveListFollowsLevels()
    {
        state::ProviderScope scope;
        QObject watcher;
        QList<SubjectGroupRow> seen;
        int deliveries = 0;
        state::watch(scope, &watcher, subjectGroupsProvider(u"s1"_s), [&](const auto& value) {
            // Counts finished reads only, so that deliveries can be compared with exact numbers.
            if (value.hasValue() && !value.isLoading()) {
                seen = value.value();
                ++deliveries;
            }
        });
        QTRY_COMPARE(deliveries, 1);
        QCOMPARE(seen.size(), 3);
        // Zero had no level and no limit, so this touches both the group's own row and the level
        // table. The list is expected to follow with its second delivery.
        run(m_repository.setGroupSubjects(u"s1"_s, u"empty"_s, {}, {}, {u"F1"_s}, 1));
        QTRY_COMPARE(deliveries, 2);
        QCOMPARE(seen[2].levelIds, QStringList {u"F1"_s});
        QCOMPARE(seen[2].maxElectives, std::optional(1));
    }

private:
    // For lists whose order the checks leave open. The argument is taken by value, so sorting
    // doesn't disturb the caller's list.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    std::unique_ptr<RepositoryFixture> m_fixture;
    const SubjectGroupRepository m_repository {};
};

// Hands ownership to the caller, as the other factories declared in the fixture header do for
// main.
QObject* createSubjectGroupRepositoryTest()
{
    return new TestSubjectGroupRepository;
}

#include "test_subject_group_repository.moc"

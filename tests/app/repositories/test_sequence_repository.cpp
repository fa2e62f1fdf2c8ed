// Sequences of a term: order and defaults, the next sort order, window upserts and their scopes, the delete that
// keeps assessments and grants, reopen times in UTC, the day format, and the live list that follows windows.
#include "repository_fixture.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/deletion_guard.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/sequence_repository.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::repositories;
using namespace quillora::repositories::testing;

// Each test works on a fresh database, while the repository object is built once, before the first
// fixture exists. The tests check its results through the repository's own reads, through plain
// SQL on the tables and through the upload queue.
class TestSequenceRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<RepositoryFixture>(); }
    // The old fixture has to go before init builds the next. Assigning over it would construct the
    // new one first, and the old destructor would then reset the globals the new one had just set.
    void cleanup() { m_fixture.reset(); }

    void aTermReadsInOrderWithDefaultsAndWindows()
    {
        QVERIFY(run(m_repository.term(u"t1"_s)).isEmpty());
        m_fixture->seed({
            u"INSERT INTO sequence (id, term_id, name, sort_order, weight) VALUES ('b', 't1', 'Beta', 2, 2.0)"_s,
            u"INSERT INTO sequence (id, term_id, name, sort_order, weight) VALUES ('a', 't1', 'Alpha', 2, NULL)"_s,
            u"INSERT INTO sequence (id, term_id, name, sort_order, weight) VALUES ('n', 't1', NULL, NULL, 1.5)"_s,
            u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('x', 't2', 'Other', 1)"_s,
            u"INSERT INTO sequence_window (id, sequence_id, level_id, sub_class_id, starts_on, ends_on, "
            "entry_closes_on) VALUES ('w1', 'a', 'L1', NULL, '2025-01-06', '2025-01-31', '2025-02-07')"_s,
            u"INSERT INTO sequence_window (id, sequence_id, level_id, sub_class_id, starts_on, ends_on, "
            "entry_closes_on) VALUES ('w2', 'a', 'L1', 'C1', '2025-01-13', '2025-02-03', '2025-02-10')"_s,
        });
        // The missing sort order of n reads as 0 and puts it first; a and b tie at 2, so Alpha
        // comes before Beta; x belongs to t2 and stays out.
        const QList<SequenceRow> rows = run(m_repository.term(u"t1"_s));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, u"n"_s);
        QCOMPARE(rows[0].name, QString());
        QCOMPARE(rows[0].sortOrder, 0);
        QCOMPARE(rows[1].id, u"a"_s); // equal sort orders come by name
        // The stored weight is NULL and reads as 1.
        QCOMPARE(rows[1].weight, 1.0);
        QCOMPARE(rows[2].id, u"b"_s);
        QCOMPARE(rows[2].weight, 2.0);
        QVERIFY(rows[2].windows.isEmpty());
        QCOMPARE(rows[1].windows.size(), 2);
        // The window for the whole level comes before the one for class C1. An empty subClassId
        // marks the level-wide kind.
        const SequenceWindow& level = rows[1].windows[0];
        QCOMPARE(level.levelId, u"L1"_s);
        QCOMPARE(level.subClassId, std::nullopt);
        QCOMPARE(level.startsOn, QDate(2025, 1, 6));
        QCOMPARE(level.entryClosesOn, QDate(2025, 2, 7));
        QCOMPARE(rows[1].windows[1].subClassId, std::optional<QString>(u"C1"_s));

        // A window without its dates fails the whole read.
        m_fixture->seed({u"INSERT INTO sequence_window (id, sequence_id, level_id) VALUES ('w3', 'b', 'L1')"_s});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, run(m_repository.term(u"t1"_s)));
    }

    // A new sequence gets the highest sort order of its term plus one. The empty t1 gives 1; t2
    // already holds a 4, so the next is 5, although counting its rows would give 2.
    void addPutsTheSequenceLast()
    {
        run(m_repository.add(u"s1"_s, u"y1"_s, u"t1"_s, u"  First  "_s, 1.0));
        m_fixture->seed({u"INSERT INTO sequence (id, term_id, sort_order) VALUES ('four', 't2', 4)"_s});
        run(m_repository.add(u"s1"_s, u"y1"_s, u"t2"_s, u"Fifth"_s, 0.5));
        const auto first = m_fixture->rows(u"SELECT * FROM sequence WHERE term_id = 't1'"_s);
        QCOMPARE(first.size(), 1);
        // Blanks around the name are cut before it is stored; update below does the same.
        QCOMPARE(first[0][u"name"].toString(), u"First"_s);
        QCOMPARE(first[0][u"sort_order"].toLongLong(), 1);
        QCOMPARE(first[0][u"school_id"].toString(), u"s1"_s);
        QCOMPARE(first[0][u"academic_year_id"].toString(), u"y1"_s);
        QCOMPARE(first[0][u"version"].toLongLong(), 0);
        QCOMPARE(
            m_fixture->rows(u"SELECT sort_order FROM sequence WHERE name = 'Fifth'"_s)[0][u"sort_order"].toLongLong(),
            5);

        const QString id = first[0][u"id"].toString();
        run(m_repository.update(id, u" Renamed "_s, 7, 3.0));
        const auto updated = run(m_repository.term(u"t1"_s));
        QCOMPARE(updated[0].name, u"Renamed"_s);
        QCOMPARE(updated[0].sortOrder, 7);
        QCOMPARE(updated[0].weight, 3.0);
    }

    // A window is identified by its sequence, level and class, where no class means the whole
    // level. Setting the same scope again replaces the dates instead of adding a row.
    void windowsAreSetPerScope()
    {
        m_fixture->seed({u"INSERT INTO sequence (id, term_id, name) VALUES ('q', 't1', 'Q')"_s});
        const QDate d1(2025, 3, 3);
        const QDate d2(2025, 3, 28);
        const QDate d3(2025, 4, 4);
        run(m_repository.setWindow(u"s1"_s, u"q"_s, u"L1"_s, std::nullopt, d1, d2, d3));
        run(m_repository.setWindow(u"s1"_s, u"q"_s, u"L1"_s, u"C1"_s, d1, d2, d3));
        // Same scope as the call before, so two rows remain after three calls. C1 now starts on 28
        // March, and its entry closes one day after 4 April.
        run(m_repository.setWindow(u"s1"_s, u"q"_s, u"L1"_s, u"C1"_s, d2, d3, d3.addDays(1)));
        // SQLite sorts NULL before text, so the level-wide window is row 0 and the one for C1 is
        // row 1.
        const auto windows = m_fixture->rows(
            u"SELECT level_id, sub_class_id, starts_on, ends_on, entry_closes_on FROM sequence_window "
            "ORDER BY sub_class_id"_s);
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows[0][u"sub_class_id"].isNull());
        QCOMPARE(windows[0][u"starts_on"].toString(), u"2025-03-03"_s);
        QCOMPARE(windows[1][u"level_id"].toString(), u"L1"_s);
        QCOMPARE(windows[1][u"starts_on"].toString(), u"2025-03-28"_s);
        QCOMPARE(windows[1][u"entry_closes_on"].toString(), u"2025-04-05"_s);

        // Without a class only the level-wide window goes; the window for C1 under the same level
        // stays.
        run(m_repository.clearWindow(u"q"_s, u"L1"_s, std::nullopt));
        const auto left = m_fixture->rows(u"SELECT sub_class_id FROM sequence_window"_s);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0][u"sub_class_id"].toString(), u"C1"_s);
        // The C1 window was set under L1, yet it is removed here: once a class is given, the level
        // does not narrow the match.
        run(m_repository.clearWindow(u"q"_s, u"other level"_s, u"C1"_s));
        QVERIFY(m_fixture->rows(u"SELECT id FROM sequence_window"_s).isEmpty());
    }

    void deleteKeepsGrants()
    {
        m_fixture->seed({
            u"INSERT INTO sequence (id, term_id, name) VALUES ('q', 't1', 'Q')"_s,
            u"INSERT INTO sequence_window (id, sequence_id, level_id) VALUES ('w', 'q', 'L1')"_s,
            u"INSERT INTO sequence_reopen (id, sequence_id, sub_class_id, open_until) "
            "VALUES ('g', 'q', 'C1', '2025-03-07T17:00:00.000Z')"_s,
        });
        run(m_repository.remove(u"q"_s));
        QVERIFY(m_fixture->rows(u"SELECT id FROM sequence"_s).isEmpty());
        QVERIFY(m_fixture->rows(u"SELECT id FROM sequence_window"_s).isEmpty());
        // The grant stays, still naming a sequence that is gone, so readers of grants can't count
        // on finding its sequence.
        QCOMPARE(m_fixture->rows(u"SELECT id FROM sequence_reopen"_s).size(), 1);
        const auto queued = m_fixture->queued();
        // One delete for the sequence and one for its window; the seeded inserts were dropped from
        // the queue. A shared transaction id keeps the two together.
        QCOMPARE(queued.size(), 2u);
        QCOMPARE(queued.front().transactionId, queued.back().transactionId);
    }

    // A sequence that assessments count in keeps its history: the delete is refused, with or without marks, for
    // the tests it groups, and nothing changes.
    void deleteOfAnAssessedSequenceIsRefused()
    {
        m_fixture->seed({
            u"INSERT INTO sequence (id, term_id, name) VALUES ('q', 't1', 'Q')"_s,
            u"INSERT INTO sequence_window (id, sequence_id, level_id) VALUES ('w', 'q', 'L1')"_s,
            u"INSERT INTO assessment (id, sequence_id, name) VALUES ('as', 'q', 'Test')"_s,
            u"INSERT INTO mark (id, assessment_id) VALUES ('m', 'as')"_s,
            u"INSERT INTO sequence (id, term_id, name) VALUES ('unmarked', 't1', 'U')"_s,
            u"INSERT INTO assessment (id, sequence_id, name) VALUES ('au', 'unmarked', 'Quiz')"_s,
        });
        // The first sequence has a test with a mark, the second a test without one. Both give the
        // same blocker, so marks make no difference.
        QCOMPARE(run(local::DeletionGuard().sequence(u"q"_s)), std::optional(errors::DeleteBlocker::hasTests));
        QCOMPARE(run(local::DeletionGuard().sequence(u"unmarked"_s)), std::optional(errors::DeleteBlocker::hasTests));
        // No sequence has this id; the guard reports no blocker instead of failing.
        QCOMPARE(run(local::DeletionGuard().sequence(u"free"_s)), std::optional<errors::DeleteBlocker>());
        std::optional<errors::DeleteBlocker> refusal;
        try {
            run(m_repository.remove(u"q"_s));
        } catch (...) {
            // Turns the caught exception back into the blocker it carries. If remove threw
            // nothing, refusal would stay empty and the comparison below would fail.
            refusal = errors::deleteBlockerFromError(std::current_exception());
        }
        QCOMPARE(refusal, std::optional(errors::DeleteBlocker::hasTests));
        QCOMPARE(m_fixture->rows(u"SELECT id FROM sequence"_s).size(), 2);
        QCOMPARE(m_fixture->rows(u"SELECT sequence_id FROM assessment"_s).value(0)[u"sequence_id"].toString(), u"q"_s);
        QCOMPARE(m_fixture->rows(u"SELECT id FROM sequence_window"_s).size(), 1);
        // The seed emptied the queue, so an entry here could only come from the refused delete.
        QVERIFY(m_fixture->queued().empty());
    }

    void grantsAreStoredInUtc()
    {
        // 18:00 at an offset of 3600 seconds is 17:00 in UTC, the time expected in the stored
        // text, which has milliseconds and a closing Z.
        const QDateTime until(QDate(2025, 3, 7), QTime(18, 0), QTimeZone(3600));
        run(m_repository.reopen(u"s1"_s, u"q"_s, u"C1"_s, std::nullopt, until, std::nullopt, u"p1"_s));
        run(m_repository.reopen(u"s1"_s, u"q"_s, u"C1"_s, u"math"_s, until.addDays(1), u"late"_s, u"p1"_s));
        // The stored text has a fixed width, so sorting it also sorts by time: the grant that ends
        // a day later is the second row.
        const auto stored = m_fixture->rows(u"SELECT * FROM sequence_reopen ORDER BY open_until"_s);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0][u"open_until"].toString(), u"2025-03-07T17:00:00.000Z"_s);
        QVERIFY(stored[0][u"subject_id"].isNull());
        QVERIFY(stored[0][u"reason"].isNull());
        QCOMPARE(stored[1][u"reason"].toString(), u"late"_s);
        QCOMPARE(stored[1][u"reopened_by"].toString(), u"p1"_s);

        run(local::powerSyncDb->execute(u"UPDATE sequence_reopen SET revoked_at = '2025-03-07T10:00:00.000Z' "
                                        "WHERE subject_id = 'math'"_s));
        // The revoked grant is still returned, so a caller has to look at revokedAt before
        // treating a grant as open.
        const QList<SequenceReopen> grants = run(m_repository.reopensFor(u"C1"_s));
        QCOMPARE(grants.size(), 2);
        for (const SequenceReopen& grant : grants) {
            QCOMPARE(grant.sequenceId, u"q"_s);
            // The order of the grants is not part of this check; the subject tells them apart,
            // since only the revoked one has it.
            if (grant.subjectId) {
                QCOMPARE(grant.revokedAt, std::optional(QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone::utc())));
            } else {
                // QDateTime compares moments, not zones, so 17:00 UTC equals the original 18:00 at
                // one hour ahead.
                QCOMPARE(grant.openUntil, until);
                QCOMPARE(grant.revokedAt, std::nullopt);
            }
        }
        QVERIFY(run(m_repository.reopensFor(u"C2"_s)).isEmpty());
    }

    void daysArePadded()
    {
        QCOMPARE(SequenceRepository::day(QDate(2025, 3, 7)), u"2025-03-07"_s);
        // The year is padded to four digits as well. With a fixed width, days kept as text sort in
        // date order.
        QCOMPARE(SequenceRepository::day(QDate(987, 11, 23)), u"0987-11-23"_s);
    }

    void theLiveListFollowsWindowsButNotGrants()
    {
        m_fixture->seed({u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('q', 't1', 'Q', 1)"_s});
        state::ProviderScope scope;
        QObject watcher;
        QList<QList<SequenceRow>> seen;
        state::watch(scope, &watcher, termSequencesProvider(u"t1"_s), [&](const auto& value) {
            // Values that arrive while a reload is running are skipped, so the size of seen counts
            // finished reads.
            if (value.hasValue() && !value.isLoading())
                seen.append(value.value());
        });
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.last().size(), 1);
        QVERIFY(seen.last()[0].windows.isEmpty());

        run(m_repository.setWindow(
            u"s1"_s, u"q"_s, u"L1"_s, std::nullopt, QDate(2025, 1, 1), QDate(2025, 1, 2), QDate(2025, 1, 3)));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.last()[0].windows.size(), 1);

        run(m_repository.reopen(u"s1"_s, u"q"_s, u"C1"_s, std::nullopt, QDateTime::currentDateTimeUtc(), {}, u"p"_s));
        // A count that should stay the same can't be waited for. Letting queued work finish first
        // gives an unwanted rerun the chance to show up before the check.
        settle();
        QCOMPARE(seen.size(), 2);

        // Also proves that the watch is still alive after the grant that it ignored. The new
        // sequence gets sort order 2 and so follows Q.
        run(m_repository.add(u"s1"_s, u"y1"_s, u"t1"_s, u"Second"_s, 1.0));
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen.last().size(), 2);
        QCOMPARE(seen.last()[1].name, u"Second"_s);
    }

    void theLiveListIsEmptyWhileTheDatabaseIsClosed()
    {
        // Only the ready flag is cleared; the database object stays in place until cleanup.
        local::powerSyncReady.resetForTesting();
        state::ProviderScope scope;
        QObject watcher;
        std::optional<QList<SequenceRow>> seen;
        state::watch(scope, &watcher, termSequencesProvider(u"t1"_s), [&](const auto& value) {
            // Loading is not filtered out here: the first value of any kind has to be an empty
            // list, so that a screen gets something to show instead of waiting.
            if (value.hasValue())
                seen = value.value();
        });
        QTRY_VERIFY(seen.has_value());
        QVERIFY(seen->isEmpty());
    }

private:
    std::unique_ptr<RepositoryFixture> m_fixture;
    const SequenceRepository m_repository {};
};

// The caller owns the object; main holds it in a unique_ptr. The class itself stays private to its
// source file, and main knows only this function.
QObject* createSequenceRepositoryTest()
{
    return new TestSequenceRepository;
}

#include "test_sequence_repository.moc"

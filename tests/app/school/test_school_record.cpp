/*
 * Checks how a school row turns into a SchoolView, how the provider follows that row in a local
 * database, and how the repository behaves when the backend cannot be reached. The mapping tests
 * feed in-memory rows from rowOf() to SchoolView::fromRow, or raw values straight to the category
 * parser. The provider tests call openDatabase() first, then hand a repository to a ProviderScope
 * and collect what the watch callback delivers. Database work is asynchronous, so writes go
 * through runTask and their effects are awaited on the event loop.
 */
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/school/data/school_repository.h"
#include "support/event_loop.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using school::SchoolView;

namespace {

using SchoolValue = state::AsyncValue<std::optional<SchoolView>>;

// A school row of the given columns; every other column is NULL.
local::Row rowOf(const QVariantMap& columns)
{
    // A QVariantMap gives its keys in sorted order, so both walks over them agree and each value
    // lands at the index of its name. With fee_payment_mode = "yearly" the names are {id,
    // fee_payment_mode} and the values {s1, yearly}. The id is put in front of both lists, so
    // callers must not pass one of their own.
    auto names = std::make_shared<QStringList>(columns.keys());
    names->prepend(u"id"_s);
    QVariantList values {u"s1"_s};
    for (const QString& name : columns.keys())
        values.append(columns.value(name));
    return local::Row(std::move(names), std::move(values));
}

} // namespace

class SchoolRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row. Only openDatabase() sets
    // m_dir, so a null m_dir means there is nothing to tear down.
    void cleanup()
    {
        if (!m_dir)
            return;
        // The handle goes before the database it was assigned, and the directory goes last because
        // QTemporaryDir deletes the database file along with itself.
        m_handle.reset();
        m_db.reset();
        m_dir.reset();
    }

    void nullColumnsTakeTheirDefaults()
    {
        const SchoolView view = SchoolView::fromRow(rowOf({}));
        QCOMPARE(view.id, u"s1"_s);
        // QString equality treats null and empty alike, so these two lines accept either.
        QCOMPARE(view.name, QString());
        QCOMPARE(view.schoolCode, QString());
        QCOMPARE(view.verificationStatus, u"verified"_s);
        QVERIFY(view.isVerified());
        QCOMPARE(view.defaultLanguage, u"en"_s);
        QCOMPARE(view.feePaymentMode, u"termly"_s);
        QCOMPARE(view.type, std::nullopt);
        QVERIFY(!view.hasBadge());
        // Only NULL takes a default: an empty text stays empty.
        const SchoolView empty = SchoolView::fromRow(
            rowOf({{u"default_language"_s, u""_s}, {u"badge_path"_s, u""_s}, {u"verification_status"_s, u""_s}}));
        QCOMPARE(empty.defaultLanguage, QString());
        QVERIFY(!empty.hasBadge());
        // A NULL status counts as verified, but an empty one does not.
        QVERIFY(!empty.isVerified());
        // The fees' timing reads as the fees' rules read it: " Annual " is annual, anything else termly.
        for (const auto& [stored, read] : {std::pair(u" Annual "_s, u"annual"_s), std::pair(u"ANNUAL"_s, u"annual"_s),
                 std::pair(u"yearly"_s, u"termly"_s)})
            QCOMPARE(SchoolView::fromRow(rowOf({{u"fee_payment_mode"_s, stored}})).feePaymentMode, read);
    }

    // The match is exact and case-sensitive: "Verified" and "Pending" satisfy none of the three
    // checks, and neither does an unknown word. NULL is the one value besides "verified" that
    // counts as verified.
    void verificationStatus_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("NULL") << QVariant() << true << false << false;
        QTest::newRow("verified") << QVariant(u"verified"_s) << true << false << false;
        QTest::newRow("Verified") << QVariant(u"Verified"_s) << false << false << false;
        QTest::newRow("pending") << QVariant(u"pending"_s) << false << true << false;
        QTest::newRow("Pending") << QVariant(u"Pending"_s) << false << false << false;
        QTest::newRow("rejected") << QVariant(u"rejected"_s) << false << false << true;
        QTest::newRow("other") << QVariant(u"suspended"_s) << false << false << false;
    }
    void verificationStatus()
    {
        QFETCH(QVariant, status);
        QFETCH(bool, verified);
        QFETCH(bool, pending);
        QFETCH(bool, rejected);
        const SchoolView view = SchoolView::fromRow(rowOf({{u"verification_status"_s, status}}));
        QCOMPARE(view.isVerified(), verified);
        QCOMPARE(view.isPending(), pending);
        QCOMPARE(view.isRejected(), rejected);
    }

    // The parser takes brace-delimited array text, a JSON array or a bare word. Order and
    // duplicates are kept, while empty pieces are dropped: {general,,general} gives two entries,
    // not three or one.
    void categories_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("NULL") << QVariant() << QStringList();
        QTest::newRow("array text") << QVariant(u"{general,technical}"_s) << QStringList {u"general"_s, u"technical"_s};
        QTest::newRow("JSON") << QVariant(u"[\"general\", \"commercial\"]"_s)
                              << QStringList {u"general"_s, u"commercial"_s};
        QTest::newRow("one word") << QVariant(u"general"_s) << QStringList {u"general"_s};
        QTest::newRow("brackets and blanks") << QVariant(u" [  ] "_s) << QStringList();
        QTest::newRow("empty piece dropped, duplicates kept")
            << QVariant(u"{general,,general}"_s) << QStringList {u"general"_s, u"general"_s};
    }
    void categories()
    {
        QFETCH(QVariant, raw);
        QFETCH(QStringList, expected);
        QCOMPARE(school::parseSchoolCategories(raw), expected);
    }

    void storedRealsAreCutToIntegers()
    {
        // 2.9 tells cutting from rounding: it must give 2, where rounding would give 3.
        const SchoolView view = SchoolView::fromRow(rowOf({{u"term_count"_s, 3.0}, {u"vice_principal_count"_s, 2.9}}));
        QCOMPARE(view.termCount, std::optional(3));
        QCOMPARE(view.vicePrincipalCount, std::optional(2));
    }

    // The provider follows the row: absent, inserted, its status changed and back, deleted.
    void providerFollowsTheRow()
    {
        openDatabase();
        // No backend client is needed here, since this test only reads the local database; hence
        // the null first argument.
        const auto repository = std::make_shared<const school::SchoolRepository>(nullptr, *m_handle, *m_ready);
        state::ProviderScope scope {{school::schoolRepositoryProvider.overrideWithValue(repository)}};
        QObject owner;
        QList<SchoolValue> seen;
        state::watch(scope, &owner, school::schoolProvider(u"s1"_s), [&](const SchoolValue& v) { seen.append(v); });
        // Before the first delivery this returns a default SchoolValue, so last() is not called on
        // an empty list while the checks below poll.
        const auto latest = [&] { return seen.isEmpty() ? SchoolValue() : seen.last(); };

        QTRY_VERIFY(latest().hasValue());
        // There are two layers of absence: hasValue() says the load has finished, and the optional
        // inside says whether the row exists. Here the load is done and there is no row.
        QCOMPARE(latest().value(), std::nullopt);

        async::runTask(
            m_db->execute(u"INSERT INTO school (id, name, verification_status) VALUES ('s1', 'Lycée', NULL)"_s));
        QTRY_VERIFY(latest().hasValue() && latest().value().has_value());
        QCOMPARE(latest().value()->name, u"Lycée"_s);
        QVERIFY(latest().value()->isVerified());

        async::runTask(m_db->execute(u"UPDATE school SET verification_status = 'pending' WHERE id = 's1'"_s));
        // The middle condition guards the dereference, because the polled value may still be an
        // empty optional.
        QTRY_VERIFY(latest().hasValue() && latest().value() && latest().value()->isPending());

        async::runTask(m_db->execute(u"DELETE FROM school WHERE id = 's1'"_s));
        QTRY_VERIFY(latest().hasValue() && !latest().value().has_value());
    }

    void closedDatabaseGivesNoneOnce()
    {
        openDatabase();
        async::runTask(m_db->execute(u"INSERT INTO school (id, name) VALUES ('s1', 'Lycée')"_s));
        // This flag is never set, and it is passed in place of the m_ready that openDatabase() has
        // set. The row exists in the file, yet the provider must answer with none.
        const local::ReadyFlag closed;
        const auto repository = std::make_shared<const school::SchoolRepository>(nullptr, *m_handle, closed);
        state::ProviderScope scope {{school::schoolRepositoryProvider.overrideWithValue(repository)}};
        QObject owner;
        QList<SchoolValue> seen;
        state::watch(scope, &owner, school::schoolProvider(u"s1"_s), [&](const SchoolValue& v) { seen.append(v); });
        // Polling would stop at the first value and miss a second one, so the deliveries are
        // counted once, after the loop has settled.
        quillora::testing::settle();
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().hasValue());
        QCOMPARE(seen.first().value(), std::nullopt);
    }

    void backendWritesAndLookups()
    {
        // Nothing listens on port 9: every call fails at once.
        const session::BackendConfig config {QUrl(u"http://127.0.0.1:9"_s), u"public-key"_s};
        const auto client = std::make_shared<session::BackendClient>(config,
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        const school::SchoolRepository repository(client, local::powerSyncDb, local::powerSyncReady);
        QCOMPARE(async::runTask(repository.currentPersonId()), std::nullopt); // nobody signed in: not asked
        // A failed write has to reach the caller as an exception; any type derived from
        // std::exception passes.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, async::runTask(repository.setFeePaymentMode(school::FeePaymentMode::annual, u"s1"_s)));
        QVERIFY_THROWS_EXCEPTION(
            std::exception, async::runTask(repository.setDefaultLanguage(l10n::DocumentLanguage::fr, u"s1"_s)));
    }

private:
    // Opens a fresh local database for the tests that read one.
    void openDatabase()
    {
        // Each call makes a new directory, so no rows carry over from an earlier test.
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_shared<local::Database>(m_dir->filePath(u"quillora.db"_s));
        async::runTask(m_db->waitForReady());
        m_handle = std::make_unique<local::DatabaseHandle>();
        // The handle gets the database only after waitForReady() has finished, and the flag is set
        // last, so whoever sees it set finds a ready database behind the handle.
        m_handle->assign(m_db);
        m_ready = std::make_unique<local::ReadyFlag>();
        m_ready->set();
    }
    // Members are destroyed in reverse order, so the directory outlives the database and the
    // handle here too, just as in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<local::Database> m_db;
    std::unique_ptr<local::DatabaseHandle> m_handle;
    std::unique_ptr<local::ReadyFlag> m_ready;
};

QTEST_GUILESS_MAIN(SchoolRecordTest)
#include "test_school_record.moc"

// The sync service as devices of different users meet it: what each receives matches what the REST interface
// lets the same user read, cursors resume exactly, deletes and lost access come through, pulls page and wait.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"

#include "quillora_domain/sync/row_checksum.h"

#include <QTest>

#include <chrono>
#include <map>
#include <set>
#include <thread>

using namespace quillora::backend::testing;

namespace {

// One device's view of the sync download: its cursors and the rows each bucket holds.
struct Device {
    // Bucket name to the cursor it was last given. A cursor is an opaque string here: it is stored
    // and sent back, never parsed or compared.
    std::map<std::string, std::string> cursors;
    std::map<std::string, std::map<std::string, std::uint32_t>> rows; // bucket -> "table/id" -> checksum
    // The latest answer with status 200, replaced by each further page. What a test reads from it
    // therefore covers one page, not the whole download.
    QJsonObject last;

    // Builds the body of a pull from the cursors held. A new device sends an empty bucket object,
    // and a bucket dropped by apply() is no longer named, so the server sees no cursor for it.
    QJsonObject request(int waitSeconds, int limit) const
    {
        QJsonObject buckets;
        for (const auto& [name, cursor] : cursors)
            buckets.insert(QString::fromStdString(name), QString::fromStdString(cursor));
        return {{QStringLiteral("client_id"), QStringLiteral("c1")}, {QStringLiteral("buckets"), buckets},
            {QStringLiteral("limit"), limit}, {QStringLiteral("wait_s"), waitSeconds}};
    }

    // Applies one answer as the client does.
    void apply(const QJsonObject& answer)
    {
        last = answer;
        // Dropped and reset buckets go before the changes are applied: the same answer may carry
        // fresh rows for a reset bucket, and erasing afterwards would lose them.
        for (const auto key : {"removed_buckets", "reset_buckets"}) {
            for (const auto& name : answer.value(QLatin1String(key)).toArray()) {
                rows.erase(name.toString().toStdString());
                cursors.erase(name.toString().toStdString());
            }
        }
        for (const auto& value : answer.value(QLatin1String("changes")).toArray()) {
            const QJsonObject change = value.toObject();
            const std::string bucket = change.value(QLatin1String("bucket")).toString().toStdString();
            // Table and id form one key, such as "mark/ma1", so equal ids in different tables stay
            // apart. idsOf() relies on this shape.
            const std::string key = (change.value(QLatin1String("table")).toString() + QLatin1Char('/')
                + change.value(QLatin1String("id")).toString())
                                        .toStdString();
            // A put inserts or overwrites, so a repeated row is still counted once. Any other op
            // erases, and erasing a key that is not held does nothing.
            if (change.value(QLatin1String("op")).toString() == QLatin1String("put"))
                rows[bucket][key] = std::uint32_t(change.value(QLatin1String("checksum")).toInteger());
            else
                rows[bucket].erase(key);
        }
        // One position serves the whole answer: every bucket it lists moves to the same cursor,
        // while a bucket it leaves out keeps its old one.
        const std::string next = answer.value(QLatin1String("next_after")).toString().toStdString();
        for (const auto& value : answer.value(QLatin1String("buckets")).toArray())
            cursors[value.toObject().value(QLatin1String("name")).toString().toStdString()] = next;
    }

    // The rows of one table the device holds (in any bucket), as sorted ids.
    QString idsOf(const std::string& table) const
    {
        // The set merges a row held in several buckets into one id and sorts the ids, which makes
        // the joined text comparable with a REST read ordered by id.
        std::set<std::string> ids;
        for (const auto& [bucket, held] : rows) {
            for (const auto& [key, checksum] : held) {
                // Searching backwards from position 0 can match at the start of the key only, so
                // this is a prefix test. The slash belongs to it: "student/" does not match a key
                // of a table whose name merely begins with "student".
                if (key.rfind(table + "/", 0) == 0)
                    ids.insert(key.substr(table.size() + 1));
            }
        }
        QStringList list;
        for (const auto& id : ids)
            list << QString::fromStdString(id);
        return list.join(QLatin1Char(','));
    }

    // Counts and checksums the answer gave, checked against the checksums of the rows held, summed modulo 2^32.
    bool countsMatch() const
    {
        // Goes by the buckets of the last answer; a bucket held here but not listed there is not
        // checked. Meaningful once has_more is false, as before that rows may still be due.
        for (const auto& value : last.value(QLatin1String("buckets")).toArray()) {
            const QJsonObject bucket = value.toObject();
            const auto held = rows.find(bucket.value(QLatin1String("name")).toString().toStdString());
            const int have = held == rows.end() ? 0 : int(held->second.size());
            // Unsigned 32-bit addition wraps by itself, which gives the modulo: 4294967295 + 2
            // becomes 1.
            std::uint32_t sum = 0;
            if (held != rows.end()) {
                for (const auto& [key, checksum] : held->second)
                    sum += checksum;
            }
            // The default of -1 makes a missing count or checksum a mismatch, since neither value
            // here can be negative. The sum is widened to 64 bits so that one above 2147483647
            // still compares as a positive number.
            if (bucket.value(QLatin1String("count")).toInt(-1) != have
                || bucket.value(QLatin1String("checksum")).toInteger(-1) != qint64(sum))
                return false;
        }
        return true;
    }
};

} // namespace

// All tests share one server and its data, and Qt Test runs them in the order declared. A test
// that removes a row or a role others count on has to put it back before it ends.
class TestSyncService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void downloadMatchesRestReads_data();
    void downloadMatchesRestReads();
    void changesResumeFromCursors();
    void pagesNeverSplitAndCountsAgree();
    void revokedRoleRemovesTheSchool();
    void longPollWakesOnWrite();
    void writeCheckpointAndRefusals();

private:
    Reply pull(Device& device, const std::string& actor, int waitSeconds = 0, int limit = 1000);
    // Pulls until a complete checkpoint.
    void syncFully(Device& device, const std::string& actor);
    // From another thread: runs `statement` once a pull has begun to wait after the `waits` seen before it.
    void writeOnceWaiting(std::uint64_t waits, const std::string& statement);

    std::unique_ptr<BackendFixture> m_server;
    // Actor name, such as "teacher", to the token of its session.
    std::map<std::string, std::string> m_tokens;
};

void TestSyncService::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    for (const char* actor : {"teacher", "parent", "pupil", "operator"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@sync.local");
        m_tokens[actor] = BackendFixture::token(session);
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
        // The pupil's own student row needs the uid of the session just created, so it is built
        // here and not with the fixed rows below.
        if (std::string(actor) == "pupil")
            people += "INSERT INTO student (id, school_id, first_name, auth_user_id) VALUES ('a3', 'SA', 'Dee', '"
                + BackendFixture::uid(session) + "');";
    }
    // Each actor gets a different reach: the teacher and the parent hold roles in school A, the
    // parent is linked to a1 alone, the pupil is student a3, and the operator has a platform role
    // but none in a school. School B's rows show whether anything leaks across schools.
    m_server->sql(people
        + "INSERT INTO platform_user (person_id, role) VALUES ('p-operator', 'monitor');"
          "INSERT INTO school (id, name) VALUES ('SA', 'School A'), ('SB', 'School B');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-parent', 'parent', 1);"
          "INSERT INTO student (id, school_id, first_name) VALUES ('a1', 'SA', 'Ada'), ('a2', 'SA', 'Ben'),"
          " ('b1', 'SB', 'Cy');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'SA', 'p-parent', 'a1');"
          // The marks' sheets: a test of a subject the teacher teaches, and one of school B.
          "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'SA', 'Maths');"
          "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts', 'SA', 'p-teacher', 'sub');"
          "INSERT INTO subject_offering (id, school_id, subject_id) VALUES ('oa', 'SA', 'sub'), ('ob', 'SB', NULL);"
          "INSERT INTO assessment (id, school_id, subject_offering_id, kind, max_score) VALUES"
          " ('as1', 'SA', 'oa', 'test', 20), ('bs1', 'SB', 'ob', 'test', 20);"
          "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('ma1', 'SA', 'as1', 'a1', 12),"
          " ('ma2', 'SA', 'as1', 'a2', 9), ('ma3', 'SA', 'as1', 'a3', 11), ('mb1', 'SB', 'bs1', 'b1', 14);"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('ca', 'SA', '1A'), ('cb', 'SB', '1B');");
}

void TestSyncService::writeOnceWaiting(std::uint64_t waits, const std::string& statement)
{
    // The deadline ends the loop even if no pull ever waits. The statement then runs anyway and
    // the thread can finish.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count must have been read before the pull was sent. Read later, it could already include
    // that pull, and the loop would run on to its deadline.
    while (m_server->backend().waitsBegun() == waits && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    m_server->sql(statement);
}

Reply TestSyncService::pull(Device& device, const std::string& actor, int waitSeconds, int limit)
{
    const Reply reply
        = m_server->send("POST", "/sync/v1/pull", text(device.request(waitSeconds, limit)), m_tokens.at(actor));
    // A refused pull leaves rows, cursors and the last answer as they were, so the caller has to
    // look at the status before it reads the device.
    if (reply.status == 200)
        device.apply(reply.object());
    return reply;
}

void TestSyncService::syncFully(Device& device, const std::string& actor)
{
    // The cap turns a server that reports more pages for ever into a failure instead of a hang. A
    // failed check in here leaves this helper only; the calling test carries on, already marked as
    // failed.
    for (int round = 0; round < 1000; ++round) {
        const Reply reply = pull(device, actor);
        QCOMPARE(reply.status, 200);
        if (!reply.object().value(QLatin1String("has_more")).toBool())
            return;
    }
    QFAIL("the download never completed");
}

void TestSyncService::downloadMatchesRestReads_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("table");
    for (const char* actor : {"teacher", "parent", "pupil", "operator"}) {
        // Four actors by seven tables give 28 cases, named like "parent mark".
        for (const char* table :
            {"mark", "student", "person", "school", "sub_class", "guardian_link", "role_assignment"})
            QTest::addRow("%s %s", actor, table) << QString::fromLatin1(actor) << QString::fromLatin1(table);
    }
}

void TestSyncService::downloadMatchesRestReads()
{
    QFETCH(QString, actor);
    QFETCH(QString, table);
    // Every case starts from an empty device, so it tests a full first download and not what an
    // earlier case left behind.
    Device device;
    syncFully(device, actor.toStdString());
    QVERIFY(device.countsMatch());
    const Reply rest = m_server->send(
        "GET", "/rest/v1/" + table.toStdString() + "?select=id&order=id", {}, m_tokens.at(actor.toStdString()));
    QCOMPARE(rest.status, 200);
    QStringList ids;
    for (const auto& row : rest.array())
        ids << row.toObject().value(QLatin1String("id")).toString();
    // Comparing the joined lists finds missing and surplus ids alike. Where the actor may read
    // nothing, both sides are empty and that counts as a match.
    QCOMPARE(device.idsOf(table.toStdString()), ids.join(QLatin1Char(',')));
}

void TestSyncService::changesResumeFromCursors()
{
    Device device;
    syncFully(device, "teacher");
    // A copy, because the next pull changes the device's rows in place.
    const auto before = device.rows;

    QCOMPARE(m_server->send("PATCH", "/rest/v1/mark?id=eq.ma1", R"({"score":15})", m_tokens.at("teacher")).status, 204);
    QCOMPARE(m_server->send("DELETE", "/rest/v1/mark?id=eq.ma2", {}, m_tokens.at("teacher")).status, 204);
    // A single pull is enough: two changes fit well within the default limit of 1000.
    QCOMPARE(pull(device, "teacher").status, 200);
    const QJsonArray changes = device.last.value(QLatin1String("changes")).toArray();
    // Only the two changes come again, in op order; the remove carries no data.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].toObject().value(QLatin1String("id")).toString(), QStringLiteral("ma1"));
    // The row travels as an object, with the checksum of the text the log holds.
    const QJsonObject put = changes[0].toObject();
    QCOMPARE(put.value(QLatin1String("data")).toObject().value(QLatin1String("score")).toInt(), 15);
    // The checksum is worked out from the stored text, as writing the received object out again
    // could order or space it differently and give another sum.
    const auto logged = m_server->backend().database().read([](quillora::backend::Connection& connection) {
        return std::get<std::string>(
            *connection.scalar("SELECT data FROM qs_row WHERE tbl = 'mark' AND row_id = 'ma1' LIMIT 1"));
    });
    QCOMPARE(
        put.value(QLatin1String("checksum")).toInteger(), qint64(quillora::domain::rowChecksum("mark", "ma1", logged)));
    QCOMPARE(changes[1].toObject().value(QLatin1String("op")).toString(), QStringLiteral("remove"));
    QVERIFY(!changes[1].toObject().contains(QLatin1String("data")));
    QCOMPARE(device.idsOf("mark"), QStringLiteral("ma1,ma3"));
    QVERIFY(device.countsMatch());
    QVERIFY(device.rows != before);
    // Puts ma2 back as it was seeded, since revokedRoleRemovesTheSchool() expects all three marks
    // of school A. The new score of ma1 stays; later tests compare ids or two downloads with each
    // other, not that score.
    m_server->sql(
        "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('ma2', 'SA', 'as1', 'a2', 9)");
}

void TestSyncService::pagesNeverSplitAndCountsAgree()
{
    Device paged;
    int pages = 0;
    for (bool more = true; more; ++pages) {
        QCOMPARE(pull(paged, "teacher", 0, 2).status, 200);
        more = paged.last.value(QLatin1String("has_more")).toBool();
        // A page that announces more must hold at least the limit of two changes, and may hold
        // more than that. The last page may have any number, even none.
        QVERIFY(paged.last.value(QLatin1String("changes")).toArray().size() >= (more ? 2 : 0));
    }
    // Makes sure that paging really took place; a server that ignored the limit would send
    // everything at once and pass the comparison below.
    QVERIFY(pages > 2);
    QVERIFY(paged.countsMatch());
    Device whole;
    syncFully(whole, "teacher");
    // Compares buckets, keys and checksums, but not the cursors.
    QCOMPARE(paged.rows, whole.rows);
}

void TestSyncService::revokedRoleRemovesTheSchool()
{
    Device device;
    syncFully(device, "teacher");
    // Without this the removal below would prove little, as the bucket might never have been
    // there.
    QVERIFY(device.cursors.count("school:SA"));
    m_server->sql("UPDATE role_assignment SET is_active = 0 WHERE id = 'r1'");
    QCOMPARE(pull(device, "teacher").status, 200);
    const QJsonArray removed = device.last.value(QLatin1String("removed_buckets")).toArray();
    QVERIFY(removed.contains(QStringLiteral("school:SA")));
    // No bucket may still hold a mark, so the rows must not live on under another bucket's name
    // either.
    QCOMPARE(device.idsOf("mark"), QString());
    // With the role back, the device asks without a cursor for the school, because apply() erased
    // it, and must receive all the rows again, including those that never changed.
    m_server->sql("UPDATE role_assignment SET is_active = 1 WHERE id = 'r1'");
    syncFully(device, "teacher");
    QCOMPARE(device.idsOf("mark"), QStringLiteral("ma1,ma2,ma3"));
}

void TestSyncService::longPollWakesOnWrite()
{
    Device device;
    syncFully(device, "teacher");
    // The capture is evaluated on this thread before the pull below is sent, so the count cannot
    // include that pull.
    std::thread writer([this, waits = m_server->backend().waitsBegun()] {
        writeOnceWaiting(waits, "UPDATE mark SET score = 3 WHERE id = 'ma3'");
    });
    const auto start = std::chrono::steady_clock::now();
    Device waiting = device;
    // The cursors are up to date, so there is nothing to send at first and the pull has to wait.
    QCOMPARE(pull(waiting, "teacher", 10).status, 200);
    const auto waited = std::chrono::steady_clock::now() - start;
    writer.join();
    QCOMPARE(waiting.last.value(QLatin1String("changes")).toArray().size(), 1);
    // Well below the ten seconds asked for: the write ended the wait, not the time-out.
    QVERIFY(waited < std::chrono::seconds(5));

    // A write the device may not read leaves its poll waiting until the time-out.
    Device idle = waiting;
    // Takes the count afresh. The earlier value is out of date after the first wait, and the write
    // would run at once instead of during this poll.
    std::thread other([this, waits = m_server->backend().waitsBegun()] {
        writeOnceWaiting(waits, "UPDATE mark SET score = 4 WHERE id = 'mb1'");
    });
    QCOMPARE(pull(idle, "teacher", 1).status, 200);
    other.join();
    QCOMPARE(idle.last.value(QLatin1String("changes")).toArray().size(), 0);
}

void TestSyncService::writeCheckpointAndRefusals()
{
    Device device;
    syncFully(device, "teacher");
    // The client id is the one request() sends, so both calls speak for the same device.
    const Reply checkpoint
        = m_server->send("GET", "/sync/v1/write-checkpoint?client_id=c1", {}, m_tokens.at("teacher"));
    QCOMPARE(checkpoint.status, 200);
    // Nothing was written since the last pull, so the checkpoint for writes equals the one the
    // download ended on.
    QCOMPARE(checkpoint.object().value(QLatin1String("write_checkpoint")).toString(),
        device.last.value(QLatin1String("checkpoint")).toString());

    const Reply anonymous = m_server->send("POST", "/sync/v1/pull", "{}");
    QCOMPARE(anonymous.status, 401);
    QCOMPARE(anonymous.object().value(QLatin1String("error")).toObject().value(QLatin1String("code")).toString(),
        QStringLiteral("PSYNC_S2106"));
    // Well-formed JSON and a valid token, but an array where an object is expected: the refusal is
    // about the body, not the sign-in.
    QCOMPARE(m_server->send("POST", "/sync/v1/pull", "[1]", m_tokens.at("teacher")).status, 400);
}

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"

// Messaging on the demonstration school (2,000 pupils) with 300 conversations of one member of staff and 50,000
// messages among them, half of them read, with times in the device's form and in the server's (with an offset):
//  - the conversation list's first emission (watchConversations, mapped and sorted), against its statement run
//    bare on a plain SQLite connection;
//  - one incoming synced message: from the download applied to the list's next emission, against the same row
//    inserted and the statement run again bare.
#include "support/loaded_demo.h"

#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/data/messaging_sql.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// Measures how quickly a conversation list appears and how quickly it follows a new message. Inbox
// fills the demo database with conversations, members and messages through one download batch, and
// inbox() shares that single instance among the benchmarks, so rows added by one stay for the
// next. WatchedList subscribes to the repository's list and counts what it emits, while bareList
// runs the list's own SQL directly as the reference. Both benchmarks wait for an emission by
// turning the event loop, then put means and ratios in figures.
std::map<std::string, double> figures;

constexpr int kConversations = 300;
constexpr int kMessages = 50000;

QByteArray jsonOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Minutes count from 07:00 UTC on 5 January 2026. Minute 200 is 2026-01-05T10:20:00Z in the
// device's form and 2026-01-05T10:20:00.000+00:00 in the server's: the same instant, but different
// text, so comparing the strings does not compare the times.
QString sentAt(int minute, bool serverForm)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(7, 0), QTimeZone::utc()).addSecs(qint64(minute) * 60);
    return serverForm ? at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz+00:00"_s) : at.toString(Qt::ISODate);
}

struct Inbox {
    bench::LoadedDemo demo;
    QString me;
    int sent = 0;

    Inbox()
    {
        me = runTask(demo.db->get(u"SELECT person_id FROM role_assignment WHERE role = 'teacher' LIMIT 1"_s))
                 .value(0)
                 .toString();
        const local::ResultSet others
            = runTask(demo.db->getAll(u"SELECT id FROM person WHERE id != ? LIMIT ?"_s, {me, kConversations}));
        local::DownloadBatch batch;
        for (int c = 0; c < kConversations; ++c) {
            const QString id = u"conv-%1"_s.arg(c);
            batch.ops.push_back({local::DownloadOp::Kind::put, u"conversation"_s, id,
                jsonOf({{u"id"_s, id}, {u"school_id"_s, demo.schoolId}, {u"kind"_s, u"direct"_s},
                    {u"post_policy"_s, u"all"_s}, {u"is_system"_s, 0}})});
            // The modulo reuses people when there are fewer than 300 others: with 100 of them,
            // conv-100 gets the same partner as conv-0.
            const QString other = others.at(c % others.size())[u"id"].toString();
            for (const QString& person : {me, other}) {
                const QString member = id + u'-' + person;
                batch.ops.push_back({local::DownloadOp::Kind::put, u"conversation_member"_s, member,
                    jsonOf({{u"id"_s, member}, {u"conversation_id"_s, id}, {u"person_id"_s, person},
                        {u"member_role"_s, u"admin"_s}, {u"last_read_at"_s, sentAt(200, false)}})});
            }
        }
        // Messages are dealt to the conversations in turn, 167 each to conv-0 to conv-199 and 166
        // to the rest. The minute works out as m / 125, from 0 to 399, and the members'
        // last_read_at is minute 200, which puts about half of the messages after it.
        for (int m = 0; m < kMessages; ++m) {
            const int c = m % kConversations;
            const int minute = m * 400 / kMessages;
            add(batch, c, minute, m % 3 == 0);
        }
        runTask(demo.db->applyDownload(std::move(batch)));
    }

    // sent carries on across calls, which keeps the ids unique: the constructor uses msg-0 to
    // msg-49999, and the next message is msg-50000. Even minutes are written in the server's form
    // and odd ones in the device's.
    void add(local::DownloadBatch& batch, int conversation, int minute, bool mine)
    {
        const QString id = u"msg-%1"_s.arg(sent++);
        batch.ops.push_back({local::DownloadOp::Kind::put, u"message"_s, id,
            jsonOf({{u"id"_s, id}, {u"conversation_id"_s, u"conv-%1"_s.arg(conversation)},
                {u"school_id"_s, demo.schoolId}, {u"sender_person_id"_s, mine ? me : u"someone"_s},
                {u"body"_s, u"message %1"_s.arg(id)}, {u"sent_at"_s, sentAt(minute, minute % 2 == 0)}})});
    }
};

Inbox& inbox()
{
    static Inbox* prepared = new Inbox;
    return *prepared;
}

// Runs the query text from messaging::sql with the same person as WatchedList, and a null second
// parameter where the repository is given no value.
double bareList(Inbox& box)
{
    const QByteArray query = messaging::sql::conversationListQuery().toUtf8();
    return box.demo.bare([&](sqlite3* connection) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, query.constData(), -1, &statement, nullptr);
        const QByteArray me = box.me.toUtf8();
        sqlite3_bind_text(statement, 1, me.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_null(statement, 2);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Fetching the columns as text makes the reference read the values, not just step over
            // the rows.
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        }
        sqlite3_finalize(statement);
    });
}

// Starts the list and counts its emissions.
struct WatchedList {
    std::unique_ptr<state::LiveSource<QList<messaging::ConversationView>>> source;
    int emissions = 0;
    int unread = 0;

    explicit WatchedList(Inbox& box)
        : source(messaging::MessagingRepository().watchConversations(box.me, std::nullopt).release())
    {
        // The callback holds this, so the object must stay at its address while source is running.
        // unread is summed afresh for each emission and describes the latest list only.
        source->start(
            [this](const QList<messaging::ConversationView>& list) {
                ++emissions;
                unread = 0;
                for (const auto& view : list)
                    unread += view.unread;
            },
            [](std::exception_ptr) {});
    }
    // count is the total since construction, so waiting for one more means passing the current
    // number plus one.
    void waitFor(int count) const
    {
        while (emissions < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

void ConversationList(benchmark::State& state)
{
    Inbox& box = inbox();
    double app = 0;
    double bare = 0;
    int unread = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A new list per iteration makes the awaited emission a first one, and its construction is
        // part of the measured time.
        WatchedList list(box);
        list.waitFor(1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        unread = list.unread;
        app += ms;
        bare += bareList(box);
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    figures["conversation list, first emission (ms)"] = app / n;
    figures["conversation list / bare statement"] = app / bare;
    figures["unread in the list"] = unread;
}

void IncomingMessage(benchmark::State& state)
{
    Inbox& box = inbox();
    WatchedList list(box);
    // The first emission is taken before the loop, so the ones awaited later follow an applied
    // message.
    list.waitFor(1);
    double app = 0;
    double bare = 0;
    // Minute 500 lies after the seeded messages, which end at 399. The first new message goes to
    // conv-200, as 500 % 300 is 200.
    int minute = 500;
    for (auto _ : state) {
        local::DownloadBatch batch;
        box.add(batch, minute % kConversations, minute, false);
        ++minute;
        // Read before the download is applied, because the emission may arrive while runTask is
        // still waiting. Read afterwards, it could already include that emission, and waitFor
        // would wait for another.
        const int seen = list.emissions;
        QElapsedTimer timer;
        timer.start();
        runTask(box.demo.db->applyDownload(std::move(batch)));
        list.waitFor(seen + 1);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        app += ms;
        // A random id lets the same INSERT run in each iteration without two rows sharing one.
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        bare += box.demo.bare([&](sqlite3* connection) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(connection,
                "INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) "
                "VALUES (?, 'conv-1', 'x', 'someone', 'bare', '2026-01-06T10:00:00Z')",
                -1, &insert, nullptr);
            sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_finalize(insert);
        });
        // Added to the same sum as the insert, since the app's time also covers both storing the
        // message and listing again.
        bare += bareList(box);
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    figures["one incoming synced message to the list's emission (ms)"] = app / n;
    figures["one incoming synced message / bare insert and statement"] = app / bare;
}

} // namespace

BENCHMARK(ConversationList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(IncomingMessage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(
        argc, argv,
        [] {
            // The counts are read back from the database, so they show what was really stored.
            std::printf("device: %lld pupils, %lld conversations, %lld messages\n",
                runTask(inbox().demo.db->get(u"SELECT COUNT(*) FROM student"_s)).value(0).toLongLong(),
                runTask(inbox().demo.db->get(u"SELECT COUNT(*) FROM conversation"_s)).value(0).toLongLong(),
                runTask(inbox().demo.db->get(u"SELECT COUNT(*) FROM message"_s)).value(0).toLongLong());
        },
        figures);
}

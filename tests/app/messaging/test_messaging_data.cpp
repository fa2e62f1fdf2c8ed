// Conversations, members, messages and read markers on the local store: the list with its unread counts, titles,
// posting rights and order; direct conversations, groups, sending, markers; and the times other devices write.
#include "core/async/run_task.h"
#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/domain/message_time.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::messaging;

namespace {

// School S: me (teacher and vice-principal), Olu (a teacher), Pat (a parent with no school role), the pupil Ada in
// class c1, which I teach; a school group, a staff group and c1's class group; the direct conversation d1 between
// Olu and me.
const QStringList kMessagingSchool {
    u"INSERT INTO school (id, name) VALUES ('S', 'Lycée')"_s,
    u"INSERT INTO person (id, full_name, auth_user_id) VALUES ('me', 'Mo Etoa', 'u-me'), ('olu', 'Olu Bello', "
    "'u-olu'), ('pat', 'Pat Ngo', NULL)"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r1', 'S', 'me', 'teacher', "
    "1), ('r2', 'S', 'me', 'vice_principal', 1), ('r3', 'S', 'olu', 'teacher', 1), ('r4', 'S', 'olu', 'principal', "
    "0), ('r5', 'S', 'pat', 'parent', 1)"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', ' Form 1 ')"_s,
    u"INSERT INTO subject_offering (id, school_id, sub_class_id, teacher_person_id) VALUES ('o1', 'S', 'c1', 'me')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, auth_user_id) VALUES "
    "('ada', 'S', 'Ada', NULL, 'c1', 'u-ada')"_s,
    u"INSERT INTO conversation (id, school_id, kind, title, sub_class_id, post_policy, is_system) VALUES "
    "('gs', 'S', 'school', 'Lycée', NULL, 'all', 1), ('gt', 'S', 'staff', 'Staff', NULL, 'all', 1), "
    "('gc', 'S', 'class', 'stored', 'c1', 'all', 1), ('d1', 'S', 'direct', NULL, NULL, 'all', 0)"_s,
    u"INSERT INTO conversation_member (id, conversation_id, person_id, member_role) VALUES "
    "('m1', 'd1', 'me', 'admin'), ('m2', 'd1', 'olu', 'admin')"_s,
};

// Rows as the sync download would bring them: nothing of them waits in the upload queue.
void seedMessaging(const QStringList& statements)
{
    // The statements run one after another, each finished before the next, so a later one can
    // build on rows of an earlier one, as the UPDATE of a marker after the INSERT of its messages.
    for (const QString& statement : statements)
        async::runTask(local::powerSyncDb->execute(statement));
    // This empties the whole queue, not just the entries of the statements above. A test that
    // seeds midway therefore also drops its own earlier writes from the queue, and its later
    // counts of ps_crud start again from zero.
    async::runTask(local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
}

// Gives the first column of the first row as text, so counts are compared as strings such as "1".
// No row and a NULL both come back as an empty string; a query that has to tell them apart wraps
// the column in COALESCE.
QString scalar(const QString& sql)
{
    // getOptional gives nullopt for an empty result, so a query that finds nothing fails a
    // comparison instead of ending the test with an exception.
    const std::optional<local::Row> row = async::runTask(local::powerSyncDb->getOptional(sql));
    return row ? row->value(0).toString() : QString();
}

// The first list a stream gives.
template <typename T> QList<T> firstListOf(state::Stream<QList<T>> stream)
{
    // Both callbacks below write to these two by reference. The source is declared after them and
    // so is destroyed before them on return, which leaves no callback with a dangling reference.
    std::optional<QList<T>> first;
    std::exception_ptr failure;
    const std::unique_ptr<state::LiveSource<QList<T>>> source = std::move(stream).release();
    source->start(
        [&](QList<T> value) {
            // A live source may give further lists while the event loop runs; the first is kept
            // and later ones are dropped.
            if (!first)
                first = std::move(value);
        },
        [&](std::exception_ptr error) { failure = error; });
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop until a callback has fired, at most 5 seconds.
    // On failure the macro executes a plain return, which does not compile in a function that
    // returns a list, hence the lambda without a result.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(first.has_value() || failure, 5000); }();
    // An error of the stream is thrown again here, in the test's own call, instead of inside the
    // callback that received it.
    if (failure)
        std::rethrow_exception(failure);
    // After a timeout the lambda has already marked the test as failed, but this function still
    // goes on and returns an empty list.
    return first.value_or(QList<T>());
}

// Returns a copy of the first view with this id. The nullopt lets a test tell a conversation that
// is not listed from one with empty fields.
std::optional<ConversationView> listed(const QList<ConversationView>& list, const QString& id)
{
    for (const ConversationView& view : list) {
        if (view.id == id)
            return view;
    }
    return std::nullopt;
}

// My person id in the form the repository takes it. Its calls take a person and a pupil side by
// side, and the tests fill one of the two and pass nullopt for the other.
const OptionalId kMe = u"me"_s;

} // namespace

// The tests act through MessagingRepository and check the result in two ways: scalar reads the
// tables directly, and firstListOf reads what a screen would be given. The rows left in ps_crud
// show how many writes a call made, and their distinct tx_id values in how many transactions.
class TestMessagingData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each row of a data table. A row
    // that deletes sub_class or changes a role thus leaves nothing behind for the next one.
    void init()
    {
        // The fixture has to come first: seedMessaging writes through the global
        // local::powerSyncDb, which must point at an open database by then.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seedMessaging(kMessagingSchool);
    }
    void cleanup() { m_database.reset(); }

    void storedTimesReadAsInstants_data()
    {
        // A QVariant, because the column of a row may hold text, a number or nothing, and
        // messagingTime has to cope with all of them.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("utc"); // empty: no time
        QTest::newRow("own form") << QVariant(u"2026-01-05T10:00:00Z"_s) << u"2026-01-05T10:00:00Z"_s;
        // The fraction does not appear in the expected text since Qt::ISODate writes whole
        // seconds.
        QTest::newRow("server's offset") << QVariant(u"2026-01-05T10:00:00.123+00:00"_s) << u"2026-01-05T10:00:00Z"_s;
        // The offset is subtracted: 11:30 at +01:30 is 10:00 UTC.
        QTest::newRow("another offset") << QVariant(u"2026-01-05T11:30:00+01:30"_s) << u"2026-01-05T10:00:00Z"_s;
        // Without a zone the text must not be taken as the local time of the machine, or the
        // result would shift with the zone the test runs in.
        QTest::newRow("no zone is UTC") << QVariant(u"2026-01-05T10:00:00"_s) << u"2026-01-05T10:00:00Z"_s;
        QTest::newRow("a space") << QVariant(u"2026-01-05 10:00:01"_s) << u"2026-01-05T10:00:01Z"_s;
        QTest::newRow("not a time") << QVariant(u"yesterday"_s) << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        // A number must not pass for a count of seconds or the like; it gives no time, just as
        // unreadable text does.
        QTest::newRow("a number") << QVariant(12) << QString();
        QTest::newRow("null") << QVariant() << QString();
    }
    void storedTimesReadAsInstants()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, utc);
        const std::optional<QDateTime> time = messagingTime(stored);
        // An empty expected text stands for nullopt, so this one comparison covers both the rows
        // that must parse and those that must not.
        QCOMPARE(time.has_value(), !utc.isEmpty());
        if (time) {
            // The time comes back in local time, ready for display. The next check turns it into
            // UTC again, which makes the expected text the same in whatever zone the test runs.
            QCOMPARE(time->timeSpec(), Qt::LocalTime);
            QCOMPARE(time->toUTC().toString(Qt::ISODate), utc);
        }
    }

    // Each case adds rows to the school and reads one conversation of my list.
    void theListCountsTitlesAndOrders_data()
    {
        // The rows are seeded on top of kMessagingSchool. Where "listed" is false the test stops
        // early, and the columns after it are only placeholders.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("mayPost");
        QTest::addColumn<QString>("lastBody");
        const QString messages = u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, "
                                 "sender_student_id, body, sent_at, deleted_at) VALUES "_s;
        // Unread is 2: x1 by Olu and x2 by Ada count, x3 is my own and x4 is deleted. The deleted
        // x4 is the newest by time but does not serve as the last message either, so the body
        // shown is that of x3.
        QTest::newRow("a default group without my marker counts every live message of others")
            << QStringList {messages
                   + u"('x1', 'gs', 'S', 'olu', NULL, 'one', '2026-01-05T09:00:00+00:00', NULL), "
                     "('x2', 'gs', 'S', NULL, 'ada', 'two', '2026-01-05T09:01:00Z', NULL), "
                     "('x3', 'gs', 'S', 'me', NULL, 'mine', '2026-01-05T09:02:00Z', NULL), "
                     "('x4', 'gs', 'S', 'olu', NULL, 'gone', '2026-01-05T09:03:00Z', '2026-01-05T09:04:00Z')"_s}
            << u"gs"_s << true << u"Lycée"_s << 2 << true << u"mine"_s;
        // Compared as text the marker would lose, because a space sorts before the T and
        // "2026-01-05 10:00:01" would come before the message. Compared as instants it is one
        // second later, so nothing is unread.
        QTest::newRow("a marker with a space clears a message synced with an offset")
            << QStringList {messages + u"('x1', 'd1', 'S', 'olu', NULL, 'hi', '2026-01-05T10:00:00+00:00', NULL)"_s,
                   u"UPDATE conversation_member SET last_read_at = '2026-01-05 10:00:01' WHERE id = 'm1'"_s}
            << u"d1"_s << true << u"Olu Bello"_s << 0 << true << u"hi"_s;
        // x1 was sent at 11:00 with offset +01:00, which is 10:00:00 UTC and one second before the
        // marker, so it is read. x2 at 10:00:02 UTC is one second after it and is the one unread
        // message.
        QTest::newRow("a message after the marker is unread")
            << QStringList {messages
                       + u"('x1', 'd1', 'S', 'olu', NULL, 'hi', '2026-01-05T11:00:00+01:00', NULL), "
                         "('x2', 'd1', 'S', 'olu', NULL, 'later', '2026-01-05T10:00:02Z', NULL)"_s,
                   u"UPDATE conversation_member SET last_read_at = '2026-01-05T10:00:01Z' WHERE id = 'm1'"_s}
            << u"d1"_s << true << u"Olu Bello"_s << 1 << true << u"hi"_s;
        // The name ' Form 1 ' is stored with spaces around it and shown trimmed, in place of the
        // conversation's own title. The offering o1 is what lets me post.
        QTest::newRow("the class group takes its class's name; I teach it")
            << QStringList {} << u"gc"_s << true << u"Form 1"_s << 0 << true << QString();
        QTest::newRow("a class group without its class keeps its title; a non-teacher may not post")
            << QStringList {u"DELETE FROM subject_offering"_s, u"DELETE FROM sub_class"_s} << u"gc"_s << true
            << u"stored"_s << 0 << false << QString();
        QTest::newRow("the school group is for its administration: a vice-principal posts")
            << QStringList {} << u"gs"_s << true << u"Lycée"_s << 0 << true << QString();
        // With r2 inactive only r1 remains, and a teacher's role is not enough to post in the
        // school group. The group is still listed.
        QTest::newRow("an inactive or teaching role does not administer the school")
            << QStringList {u"UPDATE role_assignment SET is_active = 0 WHERE id = 'r2'"_s} << u"gs"_s << true
            << u"Lycée"_s << 0 << false << QString();
        // Both updates are needed for a refusal: the policy restricts posting to admins, and m1 no
        // longer is one.
        QTest::newRow("only admins post where the policy says so")
            << QStringList {u"UPDATE conversation SET post_policy = 'admins' WHERE id = 'd1'"_s,
                   u"UPDATE conversation_member SET member_role = 'member' WHERE id = 'm1'"_s}
            << u"d1"_s << true << u"Olu Bello"_s << 0 << false << QString();
        // The title of a direct conversation normally comes from the other member's name. Olu's
        // member row m2 is still there, but its person is not, so there is no name to show.
        QTest::newRow("a direct conversation whose other side is unknown shows its stored title")
            << QStringList {u"DELETE FROM person WHERE id = 'olu'"_s,
                   u"UPDATE conversation SET title = 'Old chat' WHERE id = 'd1'"_s}
            << u"d1"_s << true << u"Old chat"_s << 0 << true << QString();
        // The group belongs to my school, but it is not a system conversation and its one member
        // is Olu. The school alone does not put it on my list.
        QTest::newRow("a group I am not in is not listed")
            << QStringList {u"INSERT INTO conversation (id, school_id, kind, title, is_system) VALUES ('g9', 'S', "
                            "'group', 'Theirs', 0)"_s,
                   u"INSERT INTO conversation_member (id, conversation_id, person_id, member_role) VALUES "
                   "('m9', 'g9', 'olu', 'admin')"_s}
            << u"g9"_s << false << QString() << 0 << false << QString();
    }
    void theListCountsTitlesAndOrders()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, conversation);
        QFETCH(bool, listed);
        seedMessaging(rows);
        const QList<ConversationView> list = firstListOf(MessagingRepository().watchConversations(kMe, std::nullopt));
        // The leading colons are needed: QFETCH has declared a local bool named listed, which
        // hides the function of the same name.
        const std::optional<ConversationView> view = ::listed(list, conversation);
        QCOMPARE(view.has_value(), listed);
        // For the unlisted group the test ends here; reading the view below would dereference an
        // empty optional.
        if (!view)
            return;
        QTEST(view->title, "title");
        QTEST(view->unread, "unread");
        QTEST(view->mayPost, "mayPost");
        QTEST(view->lastMessageBody.value_or(QString()), "lastBody");
        QVERIFY(!view->muted);
        QCOMPARE(view->isAdmin, conversation == u"d1" && view->mayPost);
    }

    void conversationsWithMessagesComeFirstNewestFirst()
    {
        // As text, d1's '10:30' would sort after gt's '10:00'. As instants it is half an hour
        // earlier, so gt has to come first.
        seedMessaging({u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) VALUES "
                       "('x1', 'gt', 'S', 'olu', 'a', '2026-01-05T10:00:00+00:00'), "
                       "('x2', 'd1', 'S', 'olu', 'b', '2026-01-05T10:30:00+01:00')"_s});
        QStringList order;
        for (const ConversationView& view : firstListOf(MessagingRepository().watchConversations(kMe, std::nullopt)))
            order << view.id;
        // d1's message is at 09:30 UTC; those without messages by title ("Form 1" before "Lycée").
        QCOMPARE(order, (QStringList {u"gt"_s, u"d1"_s, u"gc"_s, u"gs"_s}));
        // Without a person or a pupil there is nobody to list for, and the result is empty rather
        // than the whole table.
        QVERIFY(firstListOf(MessagingRepository().watchConversations(std::nullopt, std::nullopt)).isEmpty());
    }

    void directConversationsAreFoundAgain()
    {
        const MessagingRepository repository;
        // The arguments are my person and pupil ids, then the other side's person and pupil ids,
        // then the school.
        const QString first = async::runTask(repository.openDirect(kMe, std::nullopt, std::nullopt, u"ada"_s, u"S"_s));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM conversation WHERE id = '%1' AND kind = 'direct' AND is_system = 0 "
                        "AND created_by = 'me' AND post_policy = 'all'"_s.arg(first)),
            u"1"_s);
        // The inner SELECT fixes the order, so that group_concat joins the members as they were
        // written, the one who opened the conversation first. COALESCE picks whichever of the two
        // ids a member row has.
        QCOMPARE(scalar(u"SELECT group_concat(COALESCE(person_id, student_id) || ':' || member_role, ' ') FROM "
                        "(SELECT * FROM conversation_member WHERE conversation_id = '%1' ORDER BY rowid)"_s.arg(first)),
            u"me:admin ada:admin"_s);
        // One conversation and two members make three rows. They share one transaction, so the
        // conversation is not queued for upload apart from its members.
        QCOMPARE(scalar(u"SELECT COUNT(*) || ' rows in ' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"3 rows in 1"_s);
        // Another school is passed, yet the same conversation is found: the search goes by the two
        // members, not by the school.
        QCOMPARE(async::runTask(repository.openDirect(kMe, std::nullopt, std::nullopt, u"ada"_s, u"T"_s)), first);
        // The pupil's side finds the same conversation; so does mine with Olu, in d1.
        QCOMPARE(async::runTask(repository.openDirect(std::nullopt, u"ada"_s, kMe, std::nullopt, u"S"_s)), first);
        QCOMPARE(async::runTask(repository.openDirect(kMe, std::nullopt, u"olu"_s, std::nullopt, u"S"_s)), u"d1"_s);
        // The count is still that of the first call, so the three calls that found an existing
        // conversation wrote nothing.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ps_crud"_s), u"3"_s);
    }

    void aGroupHasItsCreatorOnceAsAdmin()
    {
        const MessagingRepository repository;
        // The creator is among the chosen people too, in the middle of the list. The result must
        // hold one row for each person, with the creator's row first and as admin.
        const QList<Participant> chosen {{std::nullopt, u"ada"_s, u"Ada"_s, true}, {kMe, std::nullopt, u"Mo"_s, true},
            {u"olu"_s, std::nullopt, u"Olu"_s, true}};
        const QString id
            = async::runTask(repository.createGroup(kMe, std::nullopt, chosen, u"S"_s, u"  Form 1 parents "_s));
        QCOMPARE(scalar(u"SELECT title FROM conversation WHERE id = '%1' AND kind = 'group'"_s.arg(id)),
            u"Form 1 parents"_s);
        QCOMPARE(scalar(u"SELECT group_concat(COALESCE(person_id, student_id) || ':' || member_role, ' ') FROM "
                        "(SELECT * FROM conversation_member WHERE conversation_id = '%1' ORDER BY rowid)"_s.arg(id)),
            u"me:admin ada:member olu:member"_s);
        // The conversation and all of its members are written in a single transaction.
        QCOMPARE(scalar(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
        const QList<Participant> members = firstListOf(repository.watchMembers(id));
        QCOMPARE(members.size(), 3);
        // Ada was written second but is shown first, since members are listed by name and not in
        // the order of their rows.
        QCOMPARE(members.front().fullName, u"Ada"_s);
        QCOMPARE(reachableCount(members), 3);
        // Leaving as a pupil removes exactly that row.
        async::runTask(repository.removeMember(id, std::nullopt, u"ada"_s));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM conversation_member WHERE conversation_id = '%1'"_s.arg(id)), u"2"_s);
    }

    void defaultGroupsListTheSchoolsPeople()
    {
        // The link makes Pat the guardian of a pupil in c1, which lets the last checks show that
        // guardians are not listed in the class group.
        seedMessaging({u"INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('gl', "
                       "'S', 'pat', 'ada')"_s});
        const MessagingRepository repository;
        // Joins the names in the order the stream gives them and marks those with an account by a
        // plus sign, so one string checks membership, order and accounts together.
        const auto names = [&](const QString& conversation) {
            QStringList shown;
            for (const Participant& member : firstListOf(repository.watchMembers(conversation)))
                shown << member.fullName + (member.hasAccount ? u"+"_s : QString());
            return shown.join(u", "_s);
        };
        // The three groups have no conversation_member rows, so their people come from the
        // school's records. Pat has no auth_user_id and therefore no plus sign; Ada has no last
        // name, and no space is left after the first.
        QCOMPARE(names(u"gs"_s), u"Ada+, Mo Etoa+, Olu Bello+, Pat Ngo"_s);
        // Pat's role of parent is active but does not make Pat staff, and a pupil is not staff
        // either.
        QCOMPARE(names(u"gt"_s), u"Mo Etoa+, Olu Bello+"_s);
        // The class group holds its pupil Ada and me, its teacher through o1.
        QCOMPARE(names(u"gc"_s), u"Ada+, Mo Etoa+"_s);
        // A direct conversation is read from its member rows, here m1 and m2.
        QCOMPARE(names(u"d1"_s), u"Mo Etoa+, Olu Bello+"_s);
    }

    void sendingNeedsWordsOrAFile()
    {
        const MessagingRepository repository;
        // A body of spaces and line breaks is empty once trimmed, and there is no attachment to
        // make up for it.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, async::runTask(repository.send(u"  \n "_s, u"d1"_s, u"S"_s, kMe, std::nullopt)));
        // A name and a size do not make an attachment. Without the path of the stored file there
        // is nothing to send.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            async::runTask(repository.send(std::nullopt, u"d1"_s, u"S"_s, kMe, std::nullopt, {{}, u"a.pdf"_s, 3})));
        // The refusal comes before any write, so neither call leaves a row behind.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM message"_s), u"0"_s);
        const QString file = async::runTask(
            repository.send(std::nullopt, u"d1"_s, u"S"_s, kMe, std::nullopt, {u"d1/x.pdf"_s, u"a.pdf"_s, 3}));
        // A message with only a file stores NULL as its body, not an empty string. COALESCE makes
        // the difference visible, because scalar would give an empty string for both.
        QCOMPARE(
            scalar(u"SELECT COALESCE(body, 'NULL') || ' ' || attachment_size FROM message WHERE id = '%1'"_s.arg(file)),
            u"NULL 3"_s);
    }

    void aSentMessageIsPendingUntilUploaded()
    {
        const MessagingRepository repository;
        const QString id = async::runTask(repository.send(u" hello "_s, u"d1"_s, u"S"_s, kMe, std::nullopt));
        QCOMPARE(scalar(u"SELECT body FROM message WHERE id = '%1'"_s.arg(id)), u"hello"_s);
        // Opens a new stream on each call, so every check sees the table as it is at that moment.
        // The thread has one message; if it were empty, value(0) would give a default view instead
        // of reading out of range.
        const auto mine = [&] {
            const QList<MessageView> thread = firstListOf(repository.watchMessages(u"d1"_s, kMe, std::nullopt));
            return thread.value(0);
        };
        MessageView sent = mine();
        // The message is pending as long as its write waits in ps_crud.
        QVERIFY(sent.pending);
        QVERIFY(sent.isMine);
        QCOMPARE(sent.senderRole, std::optional<QString>(u"vice_principal"_s));
        QCOMPARE(sent.senderName, u"Mo Etoa"_s);
        // d1 has two members and the sender is not counted among the recipients.
        QCOMPARE(sent.recipients, 1);
        QCOMPARE(sent.readBy, 0);
        // The upload went through; the other side read it.
        seedMessaging({u"DELETE FROM ps_crud"_s,
            u"UPDATE conversation_member SET last_read_at = "
            "strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = 'm2'"_s});
        // The view must be read again, as the earlier copy does not follow the table. Olu's marker
        // was set to the current time and so covers the message.
        sent = mine();
        QVERIFY(!sent.pending);
        QCOMPARE(sent.readBy, 1);
        async::runTask(repository.editMessage(id, u" hello again "_s));
        // An edit is a new write to the same row, so an uploaded message waits in the queue once
        // more.
        QVERIFY(mine().pending);
        QCOMPARE(mine().body, u"hello again"_s);
        seedMessaging({u"DELETE FROM ps_crud"_s});
        async::runTask(repository.deleteMessage(id));
        // Deleting only marks the message. It stays in the thread and keeps its body, so whoever
        // displays it has to look at the flag first.
        QVERIFY(mine().deleted);
        QCOMPARE(mine().body, u"hello again"_s);
    }

    void sendersShowWhatTheyAreInTheSchool()
    {
        seedMessaging({u"INSERT INTO conversation_member (id, conversation_id, student_id, member_role) VALUES "
                       "('m3', 'd1', 'ada', 'member')"_s,
            u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, sender_student_id, body, "
            "sent_at) VALUES ('a', 'd1', 'S', NULL, 'ada', 'x', '2026-01-05T10:00:00Z'), ('b', 'd1', 'S', 'pat', "
            "NULL, 'y', '2026-01-05T10:01:00Z'), ('c', 'd1', 'S', 'olu', NULL, 'z', 'garbled')"_s});
        // Read as the pupil Ada, with no person id, so that "mine" has to be decided by the pupil
        // column of the sender.
        const QList<MessageView> thread
            = firstListOf(MessagingRepository().watchMessages(u"d1"_s, std::nullopt, u"ada"_s));
        QCOMPARE(thread.size(), 3);
        QCOMPARE(thread[0].senderRole, std::optional<QString>(u"student"_s));
        QCOMPARE(thread[0].senderName, u"Ada"_s);
        QVERIFY(thread[0].isMine);
        // Pat has only the role of parent, which gives no label. Pat is not a member of d1 either,
        // and the message is shown all the same.
        QVERIFY(!thread[1].senderRole);
        QVERIFY(!thread[1].isMine);
        // Olu's principal role is not active: a teacher. An unreadable time is now.
        QCOMPARE(thread[2].senderRole, std::optional<QString>(u"teacher"_s));
        QVERIFY(qAbs(thread[2].sentAt.secsTo(QDateTime::currentDateTime())) < 60);
        // d1 now has three members through m3, and leaving out the sender gives two.
        QCOMPARE(thread[0].recipients, 2);
    }

    void readingWritesOneMarker()
    {
        const MessagingRepository repository;
        seedMessaging({u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) "
                       "VALUES ('x1', 'gs', 'S', 'olu', 'a', '2026-01-05T10:00:00+00:00')"_s});
        async::runTask(repository.markRead(u"gs"_s, kMe, std::nullopt));
        async::runTask(repository.markRead(u"gs"_s, kMe, std::nullopt));
        // The row that holds the marker gives the role of member, so reading a group does not make
        // anyone its admin.
        QCOMPARE(scalar(u"SELECT COUNT(*) || ' ' || member_role FROM conversation_member WHERE conversation_id = "
                        "'gs'"_s),
            u"1 member"_s);
        // One entry for two calls: opening a conversation again does not add uploads.
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
        const std::optional<ConversationView> school
            = listed(firstListOf(repository.watchConversations(kMe, std::nullopt)), u"gs"_s);
        QVERIFY(school);
        QCOMPARE(school->unread, 0);
        // A message after the marker moves it; muting changes only the caller's row.
        seedMessaging({u"UPDATE conversation_member SET last_read_at = '2026-01-05T10:30:00Z' WHERE conversation_id "
                       "= 'gs'"_s,
            u"INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) "
            "VALUES ('x2', 'gs', 'S', 'olu', 'b', '2026-01-05T11:00:00+00:00')"_s});
        // The seed set the marker back to 10:30 and emptied the queue. x2 at 11:00 is later, so
        // this call has a reason to write, and the count of one below is its own update.
        async::runTask(repository.markRead(u"gs"_s, kMe, std::nullopt));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
        async::runTask(repository.setMuted(u"gs"_s, true, kMe, std::nullopt));
        async::runTask(repository.setMuted(u"gt"_s, true, kMe, std::nullopt));
        QCOMPARE(scalar(u"SELECT group_concat(conversation_id || ':' || muted_until) FROM conversation_member "
                        "WHERE muted_until IS NOT NULL"_s),
            u"gs:2099-01-01T00:00:00Z"_s);
    }

    void theIdentityIsThePersonElseThePupil()
    {
        const MessagingRepository repository;
        // The fields stand as person, school, pupil, unlike the calls above, where the pupil
        // follows the person directly.
        QCOMPARE(
            async::runTask(repository.identityOf(u"u-me"_s, u"S"_s)), (MessagingIdentity {kMe, u"S"_s, std::nullopt}));
        // School T was asked for, but a pupil's school is taken from the pupil's own record, which
        // says S.
        QCOMPARE(async::runTask(repository.identityOf(u"u-ada"_s, u"T"_s)),
            (MessagingIdentity {std::nullopt, u"S"_s, u"ada"_s}));
        const MessagingIdentity nobody = async::runTask(repository.identityOf(u"u-none"_s, u"T"_s));
        // For an unknown account the school that was asked for is kept and both ids stay empty;
        // known() tells this case apart.
        QCOMPARE(nobody, (MessagingIdentity {std::nullopt, u"T"_s, std::nullopt}));
        QVERIFY(!nobody.known());
        QVERIFY(firstListOf(repository.watchInvites(nobody.personId, nobody.studentId)).isEmpty());
    }

    void invitationsAreAnswered()
    {
        // Only i1 may be shown to me: i2 points to a conversation that is not in the store, and i3
        // is addressed to Olu.
        seedMessaging({u"INSERT INTO conversation (id, school_id, kind, title, is_system) VALUES ('g2', 'S', 'group', "
                       "'Choir', 0)"_s,
            u"INSERT INTO conversation_invite (id, conversation_id, person_id, invited_by, status) VALUES "
            "('i1', 'g2', 'me', 'olu', 'pending'), ('i2', 'gone', 'me', 'olu', 'pending'), ('i3', 'g2', 'olu', "
            "'me', 'pending')"_s});
        const MessagingRepository repository;
        const QList<InviteView> invites = firstListOf(repository.watchInvites(kMe, std::nullopt));
        QCOMPARE(
            invites, (QList<InviteView> {{u"i1"_s, u"g2"_s, u"Choir"_s, ConversationKind::group, u"Olu Bello"_s}}));
        // The conversation's id comes before the invitation's. Both are plain strings, so the
        // compiler would not notice a swap.
        async::runTask(repository.acceptInvite(u"g2"_s, u"i1"_s, kMe, std::nullopt));
        QVERIFY(firstListOf(repository.watchInvites(kMe, std::nullopt)).isEmpty());
        QCOMPARE(scalar(u"SELECT member_role FROM conversation_member WHERE conversation_id = 'g2' AND person_id = "
                        "'me'"_s),
            u"member"_s);
        // The answer to the invitation and the new member row share a transaction, so one is not
        // queued without the other.
        QCOMPARE(scalar(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
    }

private:
    // Set by init and released by cleanup, so it holds a database only while a test runs.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

// The class is declared in a .cpp file, so the code that moc generates for it has to be included
// below it. Without that include its meta object would be missing at link time.
QTEST_MAIN(TestMessagingData)
#include "test_messaging_data.moc"

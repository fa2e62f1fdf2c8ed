// Conversations between the members of a school, against the server: the default groups it keeps, what each
// device receives of conversations, members, messages and read markers, and the uploads it refuses. School A has
// a principal, two teachers, a pupil with an account and a class; school B, anybody's school, is the attacker.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "settings.h"

#include "quillora_domain/messaging/open_rule.h"

#include <QSet>
#include <set>

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::backend;
using namespace quillora::backend::testing;
using quillora::domain::messaging::Candidate;
using quillora::domain::messaging::Initiator;
namespace domain = quillora::domain;

namespace {

// Refused as the hosted database refuses a write: row security (42501), or a reference the caller may not make.
bool messagingRefused(const Reply& reply)
{
    // The status alone is not enough: an error reply without a code in its JSON body does not
    // count as a refusal, so a plain server failure cannot pass for one.
    return reply.status >= 400 && !reply.object().value(QLatin1String("code")).toString().isEmpty();
}

} // namespace

// Plays several accounts of two schools against one backend, through REST, the sync pull, remote
// procedures and storage, and checks the database directly for what was really stored.
// initTestCase seeds the rows, restarts the server so that it makes the default groups, then puts
// recognisable texts into them. The tests share that state and build on each other: conversation
// dT and group gP are made by one test and used by later ones. The declaration order of the slots,
// which Qt Test follows, therefore has to be kept.
class TestBackendMessaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void defaultGroupsFollowSchoolsAndClasses();
    void devicesReceiveOnlyTheirConversations_data();
    void devicesReceiveOnlyTheirConversations();
    void aDirectConversationIsMadeAndAnswered();
    void refusedUploadsChangeNothing_data();
    void refusedUploadsChangeNothing();
    void theServerOpensByTheSameRule();
    void aPupilReachesNoLeaderThroughAGroup();
    void withdrawalAndPresenceAreTheServers();
    void attachmentsAreTheMembers();

private:
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor)
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor));
    }
    // Asks with no buckets known and a high limit, so the reply can be searched as plain text for
    // everything the actor's device would receive.
    std::string pull(const std::string& actor)
    {
        const Reply reply
            = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at(actor));
        // QCOMPARE returns from the enclosing function without a value when it fails, which would
        // not compile in a function returning a string. The lambda absorbs that return: the test
        // is marked as failed, but pull still hands back the body.
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.body;
    }
    // Reads one value past the server's access rules. No row and NULL both come back as an empty
    // string, and integers as decimal text, so COUNT(*) is compared with "1". A value that is
    // neither an integer nor text makes std::get throw.
    std::string scalar(const std::string& sql)
    {
        return m_server->backend().database().read([&](Connection& connection) {
            const auto value = connection.scalar(sql);
            if (!value || std::holds_alternative<std::monostate>(*value))
                return std::string();
            if (const auto* number = std::get_if<std::int64_t>(&*value))
                return std::to_string(*number);
            return std::get<std::string>(*value);
        });
    }
    // Gives the id of the group the server keeps, or an empty string when there is none. These ids
    // are made by the server, so tests have to look them up.
    std::string groupOf(const std::string& kind, const std::string& school)
    {
        return scalar("SELECT id FROM conversation WHERE kind = '" + kind + "' AND school_id = '" + school
            + "' AND is_system = 1");
    }

    std::unique_ptr<BackendFixture> m_server;
    // Filled by initTestCase with plain actor names and by theServerOpensByTheSameRule with names
    // starting with r-, so that its pupil does not replace the pupil of school A.
    std::map<std::string, std::string> m_tokens; // actor → access token
};

void TestBackendMessaging::initTestCase()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) { settings.openRatePerAddress = 1000; });
    std::string sql
        = "INSERT INTO school (id, name, school_code) VALUES ('A', 'Lycée A', 'AAAAQZ'), "
          "('B', 'Evil B', 'BBBBQZ');"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('ca', 'A', 'Form 1'), ('cb', 'B', 'B class');";
    for (const char* actor : {"principal", "teacher", "bystander", "pupil", "attacker", "attackerPupil"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@messaging.test");
        m_tokens[actor] = BackendFixture::token(session);
        const std::string uid = BackendFixture::uid(session);
        // Pupils become student rows and everybody else person rows, which is why later uploads
        // name either a student or a person. The first letter picks the school: pupil goes to A
        // and class ca, attackerPupil to B and class cb.
        if (std::string(actor) == "pupil" || std::string(actor) == "attackerPupil")
            sql += "INSERT INTO student (id, school_id, first_name, current_sub_class_id, auth_user_id) VALUES ('s-"
                + std::string(actor) + "', '" + (actor[0] == 'a' ? "B" : "A") + "', 'Pupil', '"
                + (actor[0] == 'a' ? "cb" : "ca") + "', '" + uid + "');";
        else
            sql += "INSERT INTO person (id, full_name, auth_user_id) VALUES ('p-" + std::string(actor) + "', '" + actor
                + "', '" + uid + "');";
    }
    // The differences between the actors lie here. Both teachers belong to the staff of A, but
    // only p-teacher has an offering in class ca, so bystander is outside that class. Conversation
    // dA joins principal and teacher, and dB joins the two accounts of school B.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
          "('r1', 'A', 'p-principal', 'principal', 1), ('r2', 'A', 'p-teacher', 'teacher', 1), "
          "('r3', 'A', 'p-bystander', 'teacher', 1), ('r4', 'B', 'p-attacker', 'principal', 1);"
          "INSERT INTO subject_offering (id, school_id, sub_class_id, teacher_person_id) VALUES "
          "('o1', 'A', 'ca', 'p-teacher');"
          "INSERT INTO conversation (id, school_id, kind, post_policy, is_system, created_by) VALUES "
          "('dA', 'A', 'direct', 'all', 0, 'p-principal'), ('dB', 'B', 'direct', 'all', 0, 'p-attacker');"
          "INSERT INTO conversation_member (id, conversation_id, person_id, student_id, member_role) VALUES "
          "('mA1', 'dA', 'p-principal', NULL, 'admin'), ('mA2', 'dA', 'p-teacher', NULL, 'admin'), "
          "('mB1', 'dB', 'p-attacker', NULL, 'admin'), ('mB2', 'dB', NULL, 's-attackerPupil', 'admin');"
          "INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) VALUES "
          "('xA', 'dA', 'A', 'p-principal', 'secret-of-A', '2026-01-05T10:00:00Z'), "
          "('xB', 'dB', 'B', 'p-attacker', 'secret-of-B', '2026-01-05T10:00:00Z');");
    // The groups of schools made outside the server's calls are made when it starts.
    m_server->restart();
    // This can only run after the restart, since it selects the default groups made there. Each
    // group gets a message whose text names it, such as group-staff-A, and each group of A a read
    // marker of the teacher, such as marker-staff-A. The ids are built from kind and school, so a
    // second class in a school at this point would give the same id twice.
    m_server->sql("INSERT INTO message (id, conversation_id, school_id, sender_person_id, body, sent_at) SELECT "
                  "'x-' || kind || '-' || school_id, id, school_id, 'p-principal', 'group-' || kind || '-' || "
                  "school_id, '2026-01-05T11:00:00Z' FROM conversation WHERE is_system = 1;"
                  "INSERT INTO conversation_member (id, conversation_id, person_id, member_role, last_read_at) SELECT "
                  "'marker-' || kind || '-' || school_id, id, 'p-teacher', 'member', '2026-01-05T12:00:00Z' "
                  "FROM conversation WHERE is_system = 1 AND school_id = 'A'");
}

// Reads the groups straight from the database, first as the restart left them and then after a
// class and a school are changed through REST.
void TestBackendMessaging::defaultGroupsFollowSchoolsAndClasses()
{
    for (const char* school : {"A", "B"}) {
        QVERIFY(!groupOf("school", school).empty());
        QVERIFY(!groupOf("staff", school).empty());
    }
    QCOMPARE(
        scalar("SELECT title FROM conversation WHERE kind = 'school' AND school_id = 'A'"), std::string("Lycée A"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM conversation WHERE kind = 'class' AND sub_class_id = 'ca' AND is_system = 1"),
        std::string("1"));
    // A class made by a school's manager has its group at once; renaming the school renames its group.
    QCOMPARE(rest("POST", "sub_class", R"({"id":"ca2","school_id":"A","name":"Form 2"})", "principal").status, 201);
    // The answer is empty when the class has no group, so comparing with A proves both that the
    // group exists and that it belongs to the right school.
    QCOMPARE(
        scalar("SELECT school_id FROM conversation WHERE kind = 'class' AND sub_class_id = 'ca2'"), std::string("A"));
    QCOMPARE(rest("PATCH", "school?id=eq.A", R"({"name":"Lycée Alpha"})", "principal").status, 204);
    QCOMPARE(
        scalar("SELECT title FROM conversation WHERE kind = 'school' AND school_id = 'A'"), std::string("Lycée Alpha"));
    // Renaming must update the existing group; a second group with the new title would make this
    // 2.
    QCOMPARE(scalar("SELECT COUNT(*) FROM conversation WHERE kind = 'school' AND school_id = 'A'"), std::string("1"));
}

void TestBackendMessaging::devicesReceiveOnlyTheirConversations_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QStringList>("withheld");
    // What nobody in school A may receive. The member id keeps its JSON quotes so that it matches
    // a whole value and not a part of some longer text.
    const QStringList ofB {u"secret-of-B"_s, u"group-school-B"_s, u"group-staff-B"_s, u"group-class-B"_s, u"\"mB1\""_s};
    QTest::newRow("a member of the direct conversation")
        << u"teacher"_s
        << QStringList {u"secret-of-A"_s, u"\"mA1\""_s, u"group-school-A"_s, u"group-staff-A"_s, u"group-class-A"_s,
               u"marker-school-A"_s}
        << ofB;
    // A read marker is not private to its owner: bystander receives the teacher's marker in the
    // staff group, because both belong to it. The class group stays out, as bystander teaches
    // nothing in ca.
    QTest::newRow("a teacher outside it and outside the class")
        << u"bystander"_s << QStringList {u"group-school-A"_s, u"group-staff-A"_s, u"marker-staff-A"_s}
        << ofB + QStringList {u"secret-of-A"_s, u"\"mA1\""_s, u"\"mA2\""_s, u"group-class-A"_s};
    // The pupil belongs to the school and class groups without a member row having been seeded for
    // them; the class comes from the student row.
    QTest::newRow("a pupil: the school and their class")
        << u"pupil"_s << QStringList {u"group-school-A"_s, u"group-class-A"_s}
        << ofB + QStringList {u"secret-of-A"_s, u"group-staff-A"_s, u"marker-staff-A"_s};
    QTest::newRow("the other school's principal")
        << u"attacker"_s << QStringList {u"secret-of-B"_s, u"group-staff-B"_s}
        << QStringList {u"secret-of-A"_s, u"group-school-A"_s, u"group-staff-A"_s, u"group-class-A"_s, u"\"mA1\""_s,
               u"marker-school-A"_s};
}

// Searches the raw reply for each mark, so a leak counts in whatever table or field it appears.
// The received marks guard against an empty reply passing the withheld half.
void TestBackendMessaging::devicesReceiveOnlyTheirConversations()
{
    QFETCH(QString, actor);
    QFETCH(QStringList, received);
    QFETCH(QStringList, withheld);
    const std::string body = pull(actor.toStdString());
    for (const QString& mark : received)
        QVERIFY2(body.find(mark.toStdString()) != std::string::npos, qPrintable(actor + u" lacks "_s + mark));
    for (const QString& mark : withheld)
        QVERIFY2(body.find(mark.toStdString()) == std::string::npos, qPrintable(actor + u" got "_s + mark));
    // REST reads follow the same rules.
    const Reply messages = rest("GET", "message?select=body", {}, actor.toStdString());
    QCOMPARE(messages.status, 200);
    // Only message texts are selected here, so it is the secret and group marks that test the
    // rule; member ids could not appear in this reply.
    for (const QString& mark : withheld)
        QVERIFY2(messages.body.find(mark.toStdString()) == std::string::npos, messages.body.c_str());
}

// Follows one conversation through its whole life and leaves dT with teacher and pupil as members,
// which attachmentsAreTheMembers relies on. The order of the uploads matters: the conversation
// comes first, then the teacher's own membership, then the pupil's, then the message.
void TestBackendMessaging::aDirectConversationIsMadeAndAnswered()
{
    // The teacher writes to the pupil as a device uploads it: one request per row.
    QCOMPARE(rest("POST", "conversation",
                 R"({"id":"dT","school_id":"A","kind":"direct","post_policy":"all","is_system":0,)"
                 R"("created_by":"p-teacher","version":0,"created_at":"1999-01-01T00:00:00Z"})",
                 "teacher")
                 .status,
        201);
    QCOMPARE(rest("POST", "conversation_member",
                 R"({"id":"mT1","conversation_id":"dT","person_id":"p-teacher","member_role":"admin","version":0})",
                 "teacher")
                 .status,
        201);
    QCOMPARE(rest("POST", "conversation_member",
                 R"({"id":"mT2","conversation_id":"dT","student_id":"s-pupil","member_role":"admin","version":0})",
                 "teacher")
                 .status,
        201);
    QCOMPARE(rest("POST", "message",
                 R"({"id":"xT1","conversation_id":"dT","school_id":"A","sender_person_id":"p-teacher",)"
                 R"("body":"homework","sent_at":"2026-01-05T10:00:00Z","version":0})",
                 "teacher")
                 .status,
        201);
    // The device claimed 1999 as the creation time. The stored value must carry another year and
    // end in +00:00, which shows that the server wrote its own clock and not the uploaded text.
    const std::string made = scalar("SELECT created_at FROM conversation WHERE id = 'dT'");
    QVERIFY2(made.size() > 4 && made.substr(0, 4) != "1999" && made.ends_with("+00:00"), made.c_str());
    QVERIFY(pull("pupil").find("homework") != std::string::npos);
    QVERIFY(pull("bystander").find("homework") == std::string::npos);
    // The pupil answers and reads; a retried upload of the same row passes.
    const std::string answer = R"({"id":"xT2","conversation_id":"dT","school_id":"A","sender_student_id":"s-pupil",)"
                               R"("body":"done","sent_at":"2026-01-05T10:01:00Z","version":0})";
    QCOMPARE(rest("POST", "message", answer, "pupil").status, 201);
    // The same row with the same id goes up again, as after a lost reply. The merge preference
    // makes it an upsert, and either success status will do.
    const Reply retried = m_server->send(
        "POST", "/rest/v1/message", answer, m_tokens.at("pupil"), {{"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(retried.status == 200 || retried.status == 201, retried.body.c_str());
    // mT2 is the pupil's own member row. Moving the marker in somebody else's row is among the
    // refused uploads below.
    QCOMPARE(
        rest("PATCH", "conversation_member?id=eq.mT2", R"({"last_read_at":"2026-01-05T10:02:00Z"})", "pupil").status,
        204);
    QCOMPARE(
        scalar("SELECT last_read_at FROM conversation_member WHERE id = 'mT2'"), std::string("2026-01-05T10:02:00Z"));
    // The sender may edit their own text; the refused uploads try the same change on a message of
    // another sender.
    QCOMPARE(rest("PATCH", "message?id=eq.xT1", R"({"body":"homework, page 3"})", "teacher").status, 204);
    QCOMPARE(scalar("SELECT body FROM message WHERE id = 'xT1'"), std::string("homework, page 3"));
    // A read marker in the pupil's class group.
    const std::string marker = R"({"id":"mk1","conversation_id":")" + groupOf("class", "A")
        + R"(","student_id":"s-pupil","member_role":"member","last_read_at":"2026-01-05T10:00:00Z","version":0})";
    // Here the pupil adds a member row to a default group, which is accepted because it only
    // carries their own marker as a plain member of a group they already belong to.
    QCOMPARE(rest("POST", "conversation_member", marker, "pupil").status, 201);
}

void TestBackendMessaging::refusedUploadsChangeNothing_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("unchanged"); // a query whose answer the attempt must not change
    // Folds count, largest and smallest text into one value. Seeded, dA gives
    // 1:secret-of-A:secret-of-A; an added message changes the count, an edit the texts, and a move
    // or a deletion would leave 0 and two empty parts. Without COALESCE an empty conversation
    // would make the whole value NULL.
    const QString messages
        = u"SELECT COUNT(*) || ':' || COALESCE(MAX(body), '') || ':' || COALESCE(MIN(body), '') FROM message "
          "WHERE conversation_id = 'dA'"_s;
    const QString members = u"SELECT COUNT(*) FROM conversation_member WHERE conversation_id = 'dA'"_s;
    // The teacher is a member of dA, so the false sender is the only thing wrong with this row.
    QTest::newRow("a message sent as another")
        << u"teacher"_s << u"POST"_s << u"message"_s
        << uR"({"id":"f1","conversation_id":"dA","school_id":"A","sender_person_id":"p-principal","body":"forged"})"_s
        << messages;
    // The reverse case: the sender is true, but bystander has no membership in dA.
    QTest::newRow("a message into a conversation one is not in")
        << u"bystander"_s << u"POST"_s << u"message"_s
        << uR"({"id":"f2","conversation_id":"dA","school_id":"A","sender_person_id":"p-bystander","body":"hi"})"_s
        << messages;
    QTest::newRow("another school's message into it")
        << u"attacker"_s << u"POST"_s << u"message"_s
        << uR"({"id":"f3","conversation_id":"dA","school_id":"A","sender_person_id":"p-attacker","body":"hi"})"_s
        << messages;
    QTest::newRow("joining a conversation one is not in")
        << u"bystander"_s << u"POST"_s << u"conversation_member"_s
        << uR"({"id":"f4","conversation_id":"dA","person_id":"p-bystander","member_role":"admin"})"_s << members;
    // The principal is an admin of dA and bystander is in the same school, so what stands in the
    // way is that the conversation is direct.
    QTest::newRow("a third member of a direct conversation")
        << u"principal"_s << u"POST"_s << u"conversation_member"_s
        << uR"({"id":"f5","conversation_id":"dA","person_id":"p-bystander","member_role":"member"})"_s << members;
    // The attacker is an admin of dB, so having rights in the conversation does not help. The
    // query counts the teacher's memberships everywhere, not only in dB.
    QTest::newRow("another school's person added")
        << u"attacker"_s << u"POST"_s << u"conversation_member"_s
        << uR"({"id":"f6","conversation_id":"dB","person_id":"p-teacher","member_role":"member"})"_s
        << u"SELECT COUNT(*) FROM conversation_member WHERE person_id = 'p-teacher'"_s;
    QTest::newRow("an edit of another's message")
        << u"teacher"_s << u"PATCH"_s << u"message?id=eq.xA"_s << uR"({"body":"changed"})"_s << messages;
    // The principal sent xA and may edit its text, but not carry it into another conversation. dT
    // exists by now, made by aDirectConversationIsMadeAndAnswered.
    QTest::newRow("a message moved to another conversation")
        << u"principal"_s << u"PATCH"_s << u"message?id=eq.xA"_s << uR"({"conversation_id":"dT"})"_s << messages;
    // This attempt may be answered with a success status that removed nothing, so the query
    // decides the outcome.
    QTest::newRow("a message deleted outright")
        << u"principal"_s << u"DELETE"_s << u"message?id=eq.xA"_s << QString() << messages;
    // The seeded marker of mA1 is NULL, which the query shows as a dash, so any value written
    // there would be noticed.
    QTest::newRow("another's read marker moved")
        << u"teacher"_s << u"PATCH"_s << u"conversation_member?id=eq.mA1"_s
        << uR"({"last_read_at":"2030-01-01T00:00:00Z"})"_s
        << u"SELECT COALESCE(last_read_at, '-') FROM conversation_member WHERE id = 'mA1'"_s;
    // Even the school's principal may not upload a row with is_system set; the count covers all
    // groups of that kind, so a twin of the default group would show.
    QTest::newRow("a default group made by a device")
        << u"principal"_s << u"POST"_s << u"conversation"_s
        << uR"({"id":"f7","school_id":"A","kind":"school","post_policy":"all","is_system":1,"created_by":"p-principal"})"_s
        << u"SELECT COUNT(*) FROM conversation WHERE school_id = 'A' AND kind = 'school'"_s;
    QTest::newRow("a conversation in another school")
        << u"attacker"_s << u"POST"_s << u"conversation"_s
        << uR"({"id":"f8","school_id":"A","kind":"group","title":"x","post_policy":"all","is_system":0,"created_by":"p-attacker"})"_s
        << u"SELECT COUNT(*) FROM conversation WHERE id = 'f8'"_s;
    // The name in braces stands for a group id that is not known when the rows are built; the test
    // fills it in. The teacher receives this group's messages but may not post in it.
    QTest::newRow("a teacher posting in the school group")
        << u"teacher"_s << u"POST"_s << u"message"_s
        << uR"({"id":"f9","conversation_id":"{school-A}","school_id":"A","sender_person_id":"p-teacher","body":"x"})"_s
        << u"SELECT COUNT(*) FROM message WHERE id = 'f9'"_s;
    // The pupil could leave a read marker in this same kind of group a moment ago, yet posting is
    // refused: reading a group gives no right to write in it.
    QTest::newRow("a pupil posting in the class group")
        << u"pupil"_s << u"POST"_s << u"message"_s
        << uR"({"id":"f10","conversation_id":"{class-A}","school_id":"A","sender_student_id":"s-pupil","body":"x"})"_s
        << u"SELECT COUNT(*) FROM message WHERE id = 'f10'"_s;
    QTest::newRow("a read marker in the staff group by a pupil")
        << u"pupil"_s << u"POST"_s << u"conversation_member"_s
        << uR"({"id":"f11","conversation_id":"{staff-A}","student_id":"s-pupil","member_role":"member"})"_s
        << u"SELECT COUNT(*) FROM conversation_member WHERE id = 'f11'"_s;
}

// Takes the answer of the row's query before and after the attempt, so a refusal that still wrote
// something fails the test.
void TestBackendMessaging::refusedUploadsChangeNothing()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, unchanged);
    // Swaps each placeholder for the real id, for example {staff-A} for the staff group of school
    // A. Bodies without a placeholder pass through unchanged.
    for (const char* kind : {"school", "class", "staff"}) {
        const QString placeholder = u"{"_s + QLatin1String(kind) + u"-A}"_s;
        body.replace(placeholder, QString::fromStdString(groupOf(kind, "A")));
    }
    const std::string before = scalar(unchanged.toStdString());
    const Reply reply = rest(method.toStdString(), path.toStdString(), body.toStdString(), actor.toStdString());
    // A DELETE may also answer below 300, since deleting no rows is not an error. Every other
    // method has to give a proper refusal.
    QVERIFY2(messagingRefused(reply) || (method == u"DELETE" && reply.status < 300), reply.body.c_str());
    QCOMPARE(scalar(unchanged.toStdString()), before);
}

// Asks the client's rule in the domain library and the server's procedure the same questions and
// expects equal answers. The facts for the client are written out by hand and must agree with the
// rows inserted here: a change to an offering, a guardian link or a role has to be made in both
// places.
void TestBackendMessaging::theServerOpensByTheSameRule()
{
    // School R: its classes r1 and r2; a principal, a secretary, a teacher and the class master of r1, a teacher of
    // r2 only, a parent of a pupil of r1, a parent of a pupil of r2, and a pupil of r1 with an account.
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('R', 'Rule', 'RRRRQZ');"
                      "INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES "
                      "('r1', 'R', 'R1', NULL), ('r2', 'R', 'R2', NULL);";
    // An empty role means that no role assignment is inserted. The two parents are known only by
    // their guardian links, and the pupil by a student row.
    const std::vector<std::pair<std::string, std::string>> people
        = {{"lead", "principal"}, {"office", "secretary"}, {"teach", "teacher"}, {"pastoral", "class_master"},
            {"teachOut", "teacher"}, {"parent", ""}, {"parentOut", ""}, {"pupil", ""}};
    for (const auto& [name, role] : people) {
        const QJsonObject session = m_server->signUp("r-" + name + "@messaging.test");
        m_tokens["r-" + name] = BackendFixture::token(session);
        // Adds both pupils at once: rs-in with the account just made, and rs-out without one, who
        // can be asked about but never asks.
        if (name == "pupil") {
            sql += "INSERT INTO student (id, school_id, first_name, current_sub_class_id, auth_user_id) VALUES "
                   "('rs-in', 'R', 'In', 'r1', '"
                + BackendFixture::uid(session)
                + "'), "
                  "('rs-out', 'R', 'Out', 'r2', NULL);";
            continue;
        }
        sql += "INSERT INTO person (id, full_name, auth_user_id) VALUES ('rp-" + name + "', '" + name + "', '"
            + BackendFixture::uid(session) + "');";
        if (!role.empty())
            sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('rr-" + name
                + "', 'R', 'rp-" + name + "', '" + role + "', 1);";
    }
    // The class master is set by an update because the classes are inserted before any person
    // exists.
    m_server->sql(sql
        + "UPDATE sub_class SET class_master_person_id = 'rp-pastoral' WHERE id = 'r1';"
          "INSERT INTO subject_offering (id, school_id, sub_class_id, teacher_person_id) VALUES "
          "('ro1', 'R', 'r1', 'rp-teach'), ('ro2', 'R', 'r2', 'rp-teachOut');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
          "('rg1', 'R', 'rp-parent', 'rs-in'), ('rg2', 'R', 'rp-parentOut', 'rs-out');");
    // Each candidate as the client's rule sees it from each initiator, and the same question to the server.
    struct Seen {
        std::string id;
        bool pupil;
        QSet<QString> roles;
        bool guardian;
        // For a pupil this is their class, for a teacher or class master the class they hold, and
        // for a parent the class of their child.
        std::set<std::string> classes; // the classes that put the candidate in someone's scope
    };
    const std::vector<Seen> candidates = {{"rs-in", true, {}, false, {"r1"}}, {"rs-out", true, {}, false, {"r2"}},
        {"rp-lead", false, {u"principal"_s}, false, {}}, {"rp-office", false, {u"secretary"_s}, false, {}},
        {"rp-teach", false, {u"teacher"_s}, false, {"r1"}}, {"rp-pastoral", false, {u"class_master"_s}, false, {"r1"}},
        {"rp-teachOut", false, {u"teacher"_s}, false, {"r2"}}, {"rp-parent", false, {}, true, {"r1"}},
        {"rp-parentOut", false, {}, true, {"r2"}}};
    // The principal and the secretary have no classes here, so no candidate is in scope for them
    // and their role alone has to decide.
    const std::map<std::string, std::pair<std::set<std::string>, QSet<QString>>> initiators
        = {{"lead", {{}, {u"principal"_s}}}, {"office", {{}, {u"secretary"_s}}}, {"teach", {{"r1"}, {u"teacher"_s}}},
            {"pastoral", {{"r1"}, {u"class_master"_s}}}, {"teachOut", {{"r2"}, {u"teacher"_s}}},
            {"parent", {{"r1"}, {}}}, {"pupil", {{"r1"}, {}}}};
    int yes = 0;
    for (const auto& [initiator, facts] : initiators) {
        const auto& [classes, roles] = facts;
        const Initiator kind = domain::messaging::initiatorOf(initiator == "parent", initiator == "pupil", roles);
        for (const Seen& seen : candidates) {
            // Nobody is asked about themselves. The pupil needs a test of their own because their
            // id is rs-in and not built from the name.
            if (seen.id == "rp-" + initiator || (initiator == "pupil" && seen.id == "rs-in"))
                continue;
            // inScope starts false and turns true as soon as one class is shared. For teach with
            // r1, the parent of rs-in is in scope through r1, while parentOut, with only r2, is
            // not.
            Candidate candidate {seen.pupil, seen.roles, seen.guardian, false};
            for (const auto& klass : seen.classes)
                candidate.inScope = candidate.inScope || classes.count(klass) > 0;
            const bool expected = domain::messaging::mayOpen(candidate, kind, roles);
            // The key ends with an opening quote that the request closes after the id, giving for
            // example {"p_school":"R","p_recipient_student":"rs-in"}.
            const std::string argument = seen.pupil ? R"("p_recipient_student":")" : R"("p_recipient_person":")";
            const Reply reply = m_server->send("POST", "/rest/v1/rpc/may_open_thread",
                R"({"p_school":"R",)" + argument + seen.id + R"("})", m_tokens.at("r-" + initiator));
            QVERIFY2(reply.status == 200, reply.body.c_str());
            // The body must be the bare JSON word, so an error object or null fails even where the
            // expected answer is no.
            QVERIFY2(reply.body == (expected ? "true" : "false"), (initiator + " to " + seen.id).c_str());
            yes += expected;
        }
    }
    // Seven initiators and nine candidates, less the seven pairs with oneself, make 56 questions.
    // Without this floor, two rules that both refuse everybody would agree and pass.
    QVERIFY(yes > 20);
    // Another school's member is told no.
    QCOMPARE(m_server
                 ->send("POST", "/rest/v1/rpc/may_open_thread", R"({"p_school":"R","p_recipient_person":"rp-lead"})",
                     m_tokens.at("attacker"))
                 .body,
        std::string("false"));
}

// Makes group gP with the pupil as its admin. The next test needs the group, the pupil's admin
// role and the teacher's membership.
void TestBackendMessaging::aPupilReachesNoLeaderThroughAGroup()
{
    QCOMPARE(
        rest("POST", "conversation",
            R"({"id":"gP","school_id":"A","kind":"group","title":"Ours","post_policy":"all","is_system":0})", "pupil")
            .status,
        201);
    QCOMPARE(rest("POST", "conversation_member",
                 R"({"id":"mP1","conversation_id":"gP","student_id":"s-pupil","member_role":"admin"})", "pupil")
                 .status,
        201);
    // The pupil's teacher may be added; the principal may not, whatever the device says.
    QCOMPARE(rest("POST", "conversation_member",
                 R"({"id":"mP2","conversation_id":"gP","person_id":"p-teacher","member_role":"member"})", "pupil")
                 .status,
        201);
    QVERIFY(messagingRefused(rest("POST", "conversation_member",
        R"({"id":"mP3","conversation_id":"gP","person_id":"p-principal","member_role":"member"})", "pupil")));
    // Two rows are the pupil and the teacher, so the refused principal left nothing behind.
    QCOMPARE(scalar("SELECT COUNT(*) FROM conversation_member WHERE conversation_id = 'gP'"), std::string("2"));
}

// Covers two things that go through procedures and not through row uploads. It needs gP from the
// test before and the seeded message xA.
void TestBackendMessaging::withdrawalAndPresenceAreTheServers()
{
    const auto call = [&](const std::string& procedure, const std::string& body, const std::string& actor) {
        return m_server->send("POST", "/rest/v1/rpc/" + procedure, body, m_tokens.at(actor));
    };
    QCOMPARE(rest("POST", "message",
                 R"({"id":"xP","conversation_id":"gP","school_id":"A","sender_person_id":"p-teacher","body":"hi"})",
                 "teacher")
                 .status,
        201);
    // Only an admin of a group withdraws another's message; a direct conversation has nobody to do it.
    QCOMPARE(call("withdraw_message", R"({"p_message":"xP"})", "bystander").body, std::string("false"));
    // The teacher has the admin role in dA, but the conversation is direct, so the role gives no
    // power over the principal's message.
    QCOMPARE(call("withdraw_message", R"({"p_message":"xA"})", "teacher").body, std::string("false"));
    QCOMPARE(scalar("SELECT COALESCE(deleted_at, '') FROM message WHERE id = 'xP'"), std::string());
    // The pupil is the admin of gP and did not send xP. The message row stays in the table and
    // only gets a deleted_at.
    QCOMPARE(call("withdraw_message", R"({"p_message":"xP"})", "pupil").body, std::string("true"));
    QVERIFY(!scalar("SELECT deleted_at FROM message WHERE id = 'xP'").empty());
    QCOMPARE(call("touch_last_seen", "{}", "pupil").status, 204);
    QVERIFY(!scalar("SELECT last_seen_at FROM student WHERE id = 's-pupil'").empty());
    // Only the caller is marked as seen. The principal has sent REST requests in earlier tests, so
    // this also shows that ordinary requests do not count as presence.
    QCOMPARE(scalar("SELECT COALESCE(last_seen_at, '') FROM person WHERE id = 'p-principal'"), std::string());
}

// The first folder of an attachment's path is the id of its conversation, and membership of dT
// decides who may use it. Both dT and its members come from aDirectConversationIsMadeAndAnswered.
void TestBackendMessaging::attachmentsAreTheMembers()
{
    // Adds the content type to whatever headers the caller gives, so callers should not pass one
    // themselves.
    const auto upload = [&](const std::string& path, const std::string& actor, const httplib::Headers& headers = {}) {
        httplib::Headers all = headers;
        all.emplace("Content-Type", "application/pdf");
        return m_server->send(
            "POST", "/storage/v1/object/message-attachments/" + path, "%PDF-1.4", m_tokens.at(actor), all);
    };
    QCOMPARE(upload("dT/a1.pdf", "teacher").status, 200);
    QCOMPARE(m_server->send("GET", "/storage/v1/object/message-attachments/dT/a1.pdf", {}, m_tokens.at("pupil")).body,
        std::string("%PDF-1.4"));
    // Outsiders neither read nor send; nobody replaces a file a message names.
    QVERIFY(m_server->send("GET", "/storage/v1/object/message-attachments/dT/a1.pdf", {}, m_tokens.at("bystander")).body
        != "%PDF-1.4");
    // A name not used before, so the refusal cannot come from a file that is already there.
    QVERIFY(upload("dT/a2.pdf", "bystander").status >= 400);
    QVERIFY(upload("dT/a2.pdf", "attacker").status >= 400);
    // The pupil is a member and may read the file, but asking for an overwrite is still refused.
    QVERIFY(upload("dT/a1.pdf", "pupil", {{"x-upsert", "true"}}).status >= 400);
    // Even the teacher who uploaded the file cannot remove it.
    QVERIFY(
        m_server->send("DELETE", "/storage/v1/object/message-attachments/dT/a1.pdf", {}, m_tokens.at("teacher")).status
        >= 400);
}

QTEST_MAIN(TestBackendMessaging)
#include "test_backend_messaging.moc"

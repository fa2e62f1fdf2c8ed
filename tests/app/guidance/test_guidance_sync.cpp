// Pastoral rows between devices and the server: a counsellor's wellbeing note reaches the school's other
// counsellors and no other device (the principal's database never holds one), and a case that a teacher's device
// tries to sanction stays open on the server.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "data/local/database.h"
#include "data/sync/supabase_connector.h"
#include "data/sync/sync_connection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Device;
using sync::testing::Server;

// Both tests share one server, set up once, and what the first writes there stays for the second.
// They do not collide because the first only adds a note and the second only deals with the
// disciplinary case.
class TestGuidanceSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'Hill');";
        for (const char* actor : {"counsellor", "colleague", "principal", "teacher"}) {
            // Each account is created before its person row, because the row needs the user id
            // that the sign-up returns. The token is kept so that a test can later open a device
            // as that actor.
            const auto [token, uid] = m_server->signUp(std::string(actor) + "@guidance.local");
            m_tokens[actor] = token;
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '" + uid
                + "', '" + actor + "');";
        }
        m_server->sql(sql
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'S', 'p-counsellor', 'guidance_counselor', 1), ('r2', 'S', 'p-colleague', 'guidance_counselor', "
              "1),"
              " ('r3', 'S', 'p-principal', 'principal', 1), ('r4', 'S', 'p-teacher', 'teacher', 1);"
              "INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', '1A');"
              "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
              "('s1', 'S', 'Ada', 'Obi', 'c1');"
              "INSERT INTO wellbeing_note (id, school_id, student_id, counselor_person_id, category, note) VALUES "
              "('n-old', 'S', 's1', 'p-colleague', 'social', 'Keeps to herself');"
              "INSERT INTO disciplinary_action (id, school_id, student_id, category, description, severity, status) "
              "VALUES ('case', 'S', 's1', 'Fighting', 'Fought', 'major', 'reported');");
    }

    void notesReachCounsellorsOnly()
    {
        Device counsellor(*m_server, m_tokens.at("counsellor"));
        // The principal is connected before the new note is written, so both the old note and the
        // live change would have had a chance to arrive here.
        Device principal(*m_server, m_tokens.at("principal"));
        // Seeing the old note proves that this device has finished receiving data before it
        // writes. The limit is 15 seconds, as a round trip through the server can outlast Qt's
        // default of five.
        QTRY_COMPARE_WITH_TIMEOUT(counsellor.value(u"SELECT COUNT(*) FROM wellbeing_note"_s), u"1"_s, 15000);
        async::runTask(counsellor.database->execute(
            u"INSERT INTO wellbeing_note (id, school_id, student_id, counselor_person_id, category, note, "
            "follow_up_on, version) VALUES ('n-new', 'S', 's1', 'p-counsellor', 'family', 'Moved house', NULL, 0)"_s));
        // The server started with one note, so a count of two means that the local insert was
        // uploaded and accepted.
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM wellbeing_note")), u"2"_s, 15000);
        // This device joins only after the upload, so it gets both notes with its first sync.
        Device colleague(*m_server, m_tokens.at("colleague"));
        QTRY_COMPARE_WITH_TIMEOUT(colleague.value(u"SELECT COUNT(*) FROM wellbeing_note"_s), u"2"_s, 15000);
        // The principal's device has synced the school (its pupil and case) and holds no note at all.
        QTRY_COMPARE_WITH_TIMEOUT(principal.value(u"SELECT COUNT(*) FROM disciplinary_action"_s), u"1"_s, 15000);
        // That something is absent cannot be waited for. The case, the finished sync and the pupil
        // are therefore checked first, so that a count of zero notes means they were withheld and
        // not merely late.
        QTRY_VERIFY_WITH_TIMEOUT(principal.synced(), 15000);
        QCOMPARE(principal.value(u"SELECT COUNT(*) FROM student"_s), u"1"_s);
        QCOMPARE(principal.value(u"SELECT COUNT(*) FROM wellbeing_note"_s), u"0"_s);
    }

    void aTeachersSanctionIsRefused()
    {
        // Declared first and so destroyed last, which keeps the directory in place for as long as
        // the database and the sync connection use it.
        QTemporaryDir dir;
        local::Database database(dir.filePath(u"local.db"_s));
        async::runTask(database.waitForReady());
        const auto client = sync::testing::signedInClient(*m_server, u"teacher@guidance.local"_s);
        sync::SyncConnection connection(database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*client, m_server->url());
        async::runTask(connection.connect(connector, sync::testing::quickSyncOptions(dir.path())));
        const auto local = [&database](const QString& sql) { return sync::testing::valueOf(database, sql); };
        // The case must have arrived before it is updated; otherwise the UPDATE would match no row
        // and nothing would be uploaded.
        QTRY_COMPARE_WITH_TIMEOUT(local(u"SELECT status FROM disciplinary_action"_s), u"reported"_s, 15000);
        async::runTask(database.execute(u"UPDATE disciplinary_action SET status = 'sanctioned', sanction = "
                                        "'Suspension' WHERE id = 'case'"_s));
        // Refused for good: on record on the device, and the case stays open on the server.
        QTRY_COMPARE_WITH_TIMEOUT(local(u"SELECT COUNT(*) FROM sync_failure"_s), u"1"_s, 15000);
        // Read only after the failure is on record. Earlier, the status would still be "reported"
        // simply because the upload had not been tried.
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT status FROM disciplinary_action WHERE id = 'case'")),
            u"reported"_s);
        // Syncing is stopped while the database and its directory still exist, as both go away
        // when the test returns.
        async::runTask(connection.disconnect());
    }

private:
    std::unique_ptr<Server> m_server;
    // Filled by actor name during setup. Tests read it with at(), which throws for an unknown name
    // instead of adding an empty token.
    std::map<std::string, QString> m_tokens;
};

QTEST_GUILESS_MAIN(TestGuidanceSync)
#include "test_guidance_sync.moc"

// Admission against the server: the office admits applications one after another, a failure among them is
// recorded and the others still go through; the new pupils (with their codes) and the accepted statuses come
// back by sync; admitting an application again makes no second pupil; only the school's admitting roles admit.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/admissions/data/admissions_repository.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;
using sync::testing::signedInClient;
using sync::testing::valueOf;

// One server, seeded once in initTestCase, serves both tests, and what they change stays. Qt Test
// runs the slots in declaration order, so the sync test sees three applications of school S and
// two pupils; the role test adds applications to S and would upset those counts if it ran first.
class TestAdmissionsBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX'), "
                          "('T', 'Other', 'T9RTWX');";
        const std::vector<std::pair<std::string, std::string>> people {{"secretary", "S"}, {"principal", "S"},
            {"school_it", "S"}, {"teacher", "S"}, {"accountant", "S"}, {"intruder", "T"}};
        int n = 0;
        for (const auto& [actor, school] : people) {
            // The account comes first because its uid goes into auth_user_id, which ties the login
            // to the person row.
            const auto [token, uid] = m_server->signUp(actor + "@school.local");
            // The intruder is a principal, a role that admits in its own school, so a refusal in S
            // comes from the school and not from the role.
            const std::string role = actor == "intruder" ? "principal" : actor;
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '" + uid + "', '"
                + actor + "');INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
                + std::to_string(++n) + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
        }
        // a1 has its details filled in, a2 is already rejected, a3 is open but asks for a class of
        // school T, and t1 belongs to T altogether.
        m_server->sql(sql
            + "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), "
              "('LT', 'T', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A'), "
              "('ct', 'T', 'LT', '1A');"
              "INSERT INTO admission_application (id, school_id, first_name, last_name, gender, guardian_phone, "
              "applied_sub_class_id, place_of_birth, status) VALUES "
              "('a1', 'S', 'Ada', 'One', 'female', '+237 6', 'c1', 'Douala', 'submitted'),"
              "('a2', 'S', 'Ben', 'Two', 'male', NULL, 'c1', NULL, 'rejected'),"
              "('a3', 'S', 'Cy', 'Three', 'male', NULL, 'ct', NULL, 'offered'),"
              "('t1', 'T', 'Tom', 'Other', 'male', NULL, 'ct', NULL, 'submitted');");
    }

    void admitManyRecordsTheFailureAndGoesOn()
    {
        // Declared first and so destroyed last: the folder holds the database file and must
        // outlive the database and the connection.
        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        // The pointer is set before the ready signal, so whoever waits on the signal finds a
        // database behind it.
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        const auto client = signedInClient(*m_server, u"secretary@school.local"_s);
        sync::SyncConnection connection(*database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*client, m_server->url());
        const sync::SyncOptions options = sync::testing::quickSyncOptions(dir.path());
        async::runTask(connection.connect(connector, options));
        // Three rows are a1, a2 and a3; t1 of school T does not reach this secretary. Waiting here
        // means the statuses compared later are changes to rows that had already arrived.
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(*database, u"SELECT COUNT(*) FROM admission_application"_s), u"3"_s, 15000);

        const admissions::AdmissionsRepository repository(client);
        QVERIFY(async::runTask(repository.admitMany({})).isEmpty());
        // The application that fails stands in the middle, so a3 being accepted below proves that
        // the loop went on after a2.
        const auto failures = async::runTask(repository.admitMany({u"a1"_s, u"a2"_s, u"a3"_s}));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.front().id, u"a2"_s);
        QVERIFY(failures.front().error);
        // Nothing changed locally yet: the outcome comes by sync.
        QTRY_COMPARE_WITH_TIMEOUT(
            valueOf(*database,
                u"SELECT group_concat(a.id || ':' || a.status || ':' || (s.id IS NOT NULL), ',') FROM (SELECT * FROM "
                "admission_application ORDER BY id) a LEFT JOIN student s ON s.id = a.student_id"_s),
            u"a1:accepted:1,a2:rejected:0,a3:accepted:1"_s, 15000);
        // In SQL, joining with a NULL gives NULL, so a single missing field would empty the whole
        // text and fail the match.
        const QString pupil = valueOf(*database,
            u"SELECT s.first_name || '|' || s.last_name || '|' || s.gender || '|' || s.guardian_phone || '|' || "
            "s.place_of_birth || '|' || s.current_sub_class_id || '|' || s.status || '|' || s.student_code FROM "
            "student s JOIN admission_application a ON a.student_id = s.id WHERE a.id = 'a1'"_s);
        // The seeded gender "female" becomes F on the pupil, while phone, birthplace and class are
        // carried over as they were. The code is the school's own K7QDMX, then -STU- and four
        // digits.
        QVERIFY2(QRegularExpression(u"^Ada\\|One\\|F\\|\\+237 6\\|Douala\\|c1\\|enrolled\\|K7QDMX-STU-\\d{4}$"_s)
                     .match(pupil)
                     .hasMatch(),
            qPrintable(pupil));
        // Another school's class is not taken over.
        QCOMPARE(valueOf(*database,
                     u"SELECT COALESCE(s.current_sub_class_id, 'none') FROM student s JOIN admission_application a ON "
                     "a.student_id = s.id WHERE a.id = 'a3'"_s),
            u"none"_s);

        // Again: the same pupil, no second one.
        const QString first = valueOf(*database, u"SELECT student_id FROM admission_application WHERE id = 'a1'"_s);
        // Admitting an accepted application is not an error: it answers with the id of the pupil
        // it already has.
        QCOMPARE(async::runTask(repository.admit(u"a1"_s)), std::optional(first));
        // Counted on the server itself, without waiting for sync: one pupil from a1 and one from
        // a3. A repeated admission that made another would give 3.
        QCOMPARE(QString::fromStdString(m_server->scalar("SELECT COUNT(*) FROM student")), u"2"_s);

        // The connection is closed before the globals are reset and the local objects go, so sync
        // is no longer at work on the database by then.
        async::runTask(connection.disconnect());
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }

    void onlyTheSchoolsAdmittingRolesAdmit_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("application");
        QTest::addColumn<bool>("admits");
        // Rows that name an application of S use an id of their own, so an admission in one row
        // cannot change the status another row starts from.
        QTest::newRow("principal") << u"principal"_s << u"t-p"_s << true;
        QTest::newRow("school IT") << u"school_it"_s << u"t-i"_s << true;
        QTest::newRow("teacher") << u"teacher"_s << u"t-t"_s << false;
        QTest::newRow("accountant") << u"accountant"_s << u"t-a"_s << false;
        QTest::newRow("another school's principal") << u"intruder"_s << u"t-x"_s << false;
        QTest::newRow("an application of another school") << u"principal"_s << u"t1"_s << false;
        QTest::newRow("no such application") << u"principal"_s << u"missing"_s << false;
    }
    void onlyTheSchoolsAdmittingRolesAdmit()
    {
        QFETCH(QString, actor);
        QFETCH(QString, application);
        QFETCH(bool, admits);
        // For t1 the insert is ignored, because the seed already has it, and it stays in school T.
        // The other ids are created here in S as submitted.
        m_server->sql("INSERT OR IGNORE INTO admission_application (id, school_id, first_name, status) VALUES ('"
            + application.toStdString() + "', 'S', 'X', 'submitted')");
        if (application == u"missing")
            m_server->sql("DELETE FROM admission_application WHERE id = 'missing'");
        const auto client = signedInClient(*m_server, actor + u"@school.local"_s);
        const admissions::AdmissionsRepository repository(client);
        bool admitted = false;
        try {
            // A refusal may come as an exception or as an empty result; either counts as not
            // admitted.
            admitted = async::runTask(repository.admit(application)).has_value();
        } catch (const std::exception&) {
            admitted = false;
        }
        QCOMPARE(admitted, admits);
        // The status is read from the server too, so a refused call that still changed the row
        // would be caught. For "missing" there is no row, and an empty text is expected.
        QCOMPARE(QString::fromStdString(
                     m_server->scalar("SELECT COALESCE(status, '') FROM admission_application WHERE id = '"
                         + application.toStdString() + "'")),
            admits                          ? u"accepted"_s
                : application == u"missing" ? QString()
                                            : u"submitted"_s);
    }

private:
    // Created in initTestCase and kept until the test object goes.
    std::unique_ptr<Server> m_server;
};

QTEST_GUILESS_MAIN(TestAdmissionsBackend)
#include "test_admissions_backend.moc"

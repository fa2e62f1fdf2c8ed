// Imported rows meet the server: a school's device that uploads pupils and staff records written for another
// school, or naming another school's class, department or subject, has each such row refused (and recorded in the
// device's refused writes), while the rows of its own school arrive.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"
#include "data/spreadsheet/import_table.h"
#include "data/sync/supabase_connector.h"
#include "features/staff/data/staff_repository.h"
#include "features/students/data/student_repository.h"
#include "features/students/domain/student_import.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <httplib.h>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;
using sync::testing::valueOf;

// Both cases take the whole way of an imported row: a repository writes it to the device's
// database, which queues it in ps_crud; the connector uploads the queue as the signed-in
// principal; the checks then read the server's own tables. The device's database is a global that
// the repositories use, so each case sets it before the first write and resets it at its end.
class TestImportUploads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void otherSchoolsRowsAreRefused()
    {
        Server server;
        const auto [token, uid] = server.signUp("principal@school.local");
        // The principal has a role in SA only. Both schools use the same names for class,
        // department and subject, so a refusal can only rest on the ids and the school they belong
        // to.
        server.sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-pr', '" + uid
            + "', 'Principal');"
              "INSERT INTO school (id, name, school_code) VALUES ('SA', 'A', 'AAAAAA'), ('SB', 'B', 'BBBBBB');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'SA', 'p-pr', 'principal', 1);"
              "INSERT INTO level (id, school_id, name, order_index) VALUES ('LA', 'SA', 'Form 1', 1), "
              "('LB', 'SB', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('ca', 'SA', 'LA', 'Form 1A'), "
              "('cb', 'SB', 'LB', 'Form 1A');"
              "INSERT INTO department (id, school_id, name) VALUES ('da', 'SA', 'Science'), "
              "('db', 'SB', 'Science');"
              "INSERT INTO subject (id, school_id, name) VALUES ('sa', 'SA', 'Physics'), "
              "('sb', 'SB', 'Physics');");

        // Declared before the database, so that the folder is removed after the local pointer to
        // the database is gone.
        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        local::powerSyncDb = database;
        // Set only once the database is ready and published, so that code waiting for this event
        // finds it in place.
        local::powerSyncReady.set();
        const auto client = sync::testing::signedInClient(server, u"principal@school.local"_s);

        const students::StudentRepository pupils;
        const staff::StaffRepository staff;
        // Goes through the repository, not plain SQL, so the write is queued for upload as in the
        // app.
        const auto pupil = [&](const QString& school, const QString& first, const QString& classId) {
            async::runTask(pupils.addStudent(school, first, u"Imported"_s, u"female"_s, std::nullopt, classId,
                std::nullopt, std::nullopt, std::nullopt));
        };
        // One pupil that fits, one wholly of the other school, and one of SA placed in SB's class:
        // only the first may arrive.
        pupil(u"SA"_s, u"Own"_s, u"ca"_s);
        pupil(u"SB"_s, u"Elsewhere"_s, u"cb"_s);
        pupil(u"SA"_s, u"Crossed"_s, u"cb"_s);
        // Returns the id of the new record, which setSubjects() needs to attach the subjects.
        const auto record = [&](const QString& school, const QString& name, const QString& department) {
            return async::runTask(staff.addStaffRecord(
                school, name, u"teacher"_s, std::nullopt, std::nullopt, std::nullopt, department, std::nullopt));
        };
        const QString own = record(u"SA"_s, u"Own Teacher"_s, u"da"_s);
        async::runTask(staff.setSubjects(own, u"SA"_s, {u"sa"_s}));
        // School SA throughout, but with SB's department and subject: the employment and the
        // subject link must each be refused.
        const QString crossed = record(u"SA"_s, u"Crossed Teacher"_s, u"db"_s);
        async::runTask(staff.setSubjects(crossed, u"SA"_s, {u"sb"_s}));
        record(u"SB"_s, u"Elsewhere Teacher"_s, u"db"_s);

        sync::SupabaseConnector connector(*client, QUrl());
        // One transaction goes up per call, as the sync loop sends them.
        for (int i = 0; i < 20 && valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s) != u"0"_s; ++i)
            async::runTask(connector.uploadData(*database));
        // A refused write must leave the queue as well, or it would hold up those behind it. The
        // limit of 20 rounds turns a stuck queue into a failure here instead of an endless loop.
        QCOMPARE(valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);

        QCOMPARE(server.scalar("SELECT group_concat(first_name || '@' || school_id) FROM student"), "Own@SA");
        QCOMPARE(server.scalar("SELECT COUNT(*) FROM student WHERE current_sub_class_id = 'cb'"), "0");
        // group_concat skips NULL, so without COALESCE an employment that arrived stripped of its
        // department would go unseen; this way it shows as "SA:-".
        QCOMPARE(server.scalar("SELECT group_concat(school_id || ':' || COALESCE(primary_department_id, '-')) FROM "
                               "staff_employment"),
            "SA:da");
        QCOMPARE(server.scalar("SELECT group_concat(school_id || ':' || subject_id) FROM teacher_subject"), "SA:sa");
        QCOMPARE(server.scalar("SELECT COUNT(*) FROM role_assignment WHERE school_id = 'SB'"), "0");
        // One entry per refused write, repeats kept: the pupils Elsewhere and Crossed, the
        // employments of Crossed Teacher and Elsewhere Teacher, the subject link to 'sb', and one
        // role assignment. The inner ORDER BY keeps the text the same whatever order they failed
        // in.
        QCOMPARE(valueOf(*database,
                     u"SELECT group_concat(table_name, ',') FROM (SELECT table_name FROM sync_failure "
                     "ORDER BY table_name)"_s),
            u"role_assignment,staff_employment,staff_employment,student,student,teacher_subject"_s);
        // Lets go of the global's share of this database, so the next case can publish its own.
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }

    // A French school's sheet (saved by a spreadsheet program) gives Amina's date of birth as "05/04/2012"; the
    // import stores the day, and Amina signs up typing the date as the school wrote it.
    void anImportedPupilSignsUpWithTheDateAsTyped()
    {
        Server server;
        const auto [token, uid] = server.signUp("principal@school.local");
        server.sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-pr', '" + uid
            + "', 'Principal');"
              "INSERT INTO school (id, name, school_code, default_language, country) VALUES "
              "('SA', 'A', 'AAAAAA', 'fr', 'Cameroun');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'SA', 'p-pr', 'principal', 1);");
        QFile file(QStringLiteral(QUILLORA_IMPORT_FIXTURES) + u"/pupils.csv"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Day first turns "05/04/2012" into 2012-04-05; month first would store 4 May. No class
        // names are passed, as the pupil is added without a class.
        const students::StudentImportRead read = students::readStudentImport(
            spreadsheet::readImportFile(u"pupils.csv"_s, file.readAll()), {}, domain::people::DateOrder::dayFirst);
        // value(0) gives an empty row when nothing was read, so the name check below fails cleanly
        // where an index would crash.
        const students::StudentImportRow amina = read.rows.value(0);
        QCOMPARE(amina.firstName, u"Amina"_s);

        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        const auto client = sync::testing::signedInClient(server, u"principal@school.local"_s);
        async::runTask(students::StudentRepository().addStudent(u"SA"_s, amina.firstName, amina.lastName, amina.gender,
            amina.dateOfBirth, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        sync::SupabaseConnector connector(*client, QUrl());
        for (int i = 0; i < 5 && valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s) != u"0"_s; ++i)
            async::runTask(connector.uploadData(*database));
        QCOMPARE(server.scalar("SELECT gender || '|' || date_of_birth FROM student"), "F|2012-04-05");
        // The code is not among the values given to addStudent(), so it is read from the server's
        // row, where sign-up will look for it.
        const std::string code = server.scalar("SELECT student_code FROM student");
        QVERIFY(!code.empty());

        httplib::Client http("127.0.0.1", server.port());
        // Posts with the public key alone, as a pupil who has no account yet. Gives the HTTP
        // status, or 0 when no reply came, so that a dead connection fails the comparison.
        const auto signUp = [&](const char* typed) {
            const QJsonObject body {{u"student_code"_s, QString::fromStdString(code)},
                {u"date_of_birth"_s, QString::fromUtf8(typed)}, {u"password"_s, u"secret-pass-1"_s}};
            const auto reply = http.Post("/student/signup", {{"apikey", server.publicKey()}},
                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
            return reply ? reply->status : 0;
        };
        // The wrong date goes first: after a successful sign-up, a refusal could also mean that
        // the account was already claimed. Day first, this one reads as 4 May, while 5 April is
        // stored.
        QCOMPARE(signUp("04/05/2012"), 403); // month first: another day
        QCOMPARE(signUp("05/04/2012"), 200);
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }
};

// No widgets are used, so the cases run without a GUI application.
QTEST_GUILESS_MAIN(TestImportUploads)
#include "test_import_uploads.moc"

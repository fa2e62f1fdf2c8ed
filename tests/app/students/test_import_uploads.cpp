// Imported rows meet the server: a school's device that uploads pupils and staff records written for another
// school, or naming another school's class, department or subject, has each such row refused (and recorded in the
// device's refused writes), while the rows of its own school arrive.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/staff/data/staff_repository.h"
#include "features/students/data/student_repository.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;
using sync::testing::valueOf;

class TestImportUploads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void otherSchoolsRowsAreRefused()
    {
        Server server;
        const auto [token, uid] = server.signUp("principal@school.local");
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

        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        const auto client = sync::testing::signedInClient(server, u"principal@school.local"_s);

        const students::StudentRepository pupils;
        const staff::StaffRepository staff;
        const auto pupil = [&](const QString& school, const QString& first, const QString& classId) {
            async::runTask(pupils.addStudent(school, first, u"Imported"_s, u"female"_s, std::nullopt, classId,
                std::nullopt, std::nullopt, std::nullopt));
        };
        pupil(u"SA"_s, u"Own"_s, u"ca"_s);
        pupil(u"SB"_s, u"Elsewhere"_s, u"cb"_s);
        pupil(u"SA"_s, u"Crossed"_s, u"cb"_s);
        const auto record = [&](const QString& school, const QString& name, const QString& department) {
            return async::runTask(staff.addStaffRecord(
                school, name, u"teacher"_s, std::nullopt, std::nullopt, std::nullopt, department, std::nullopt));
        };
        const QString own = record(u"SA"_s, u"Own Teacher"_s, u"da"_s);
        async::runTask(staff.setSubjects(own, u"SA"_s, {u"sa"_s}));
        const QString crossed = record(u"SA"_s, u"Crossed Teacher"_s, u"db"_s);
        async::runTask(staff.setSubjects(crossed, u"SA"_s, {u"sb"_s}));
        record(u"SB"_s, u"Elsewhere Teacher"_s, u"db"_s);

        sync::SupabaseConnector connector(*client, QUrl());
        // One transaction goes up per call, as the sync loop sends them.
        for (int i = 0; i < 20 && valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s) != u"0"_s; ++i)
            async::runTask(connector.uploadData(*database));
        QCOMPARE(valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);

        QCOMPARE(server.scalar("SELECT group_concat(first_name || '@' || school_id) FROM student"), "Own@SA");
        QCOMPARE(server.scalar("SELECT COUNT(*) FROM student WHERE current_sub_class_id = 'cb'"), "0");
        QCOMPARE(server.scalar("SELECT group_concat(school_id || ':' || COALESCE(primary_department_id, '-')) FROM "
                               "staff_employment"),
            "SA:da");
        QCOMPARE(server.scalar("SELECT group_concat(school_id || ':' || subject_id) FROM teacher_subject"), "SA:sa");
        QCOMPARE(server.scalar("SELECT COUNT(*) FROM role_assignment WHERE school_id = 'SB'"), "0");
        QCOMPARE(valueOf(*database,
                     u"SELECT group_concat(table_name, ',') FROM (SELECT table_name FROM sync_failure "
                     "ORDER BY table_name)"_s),
            u"role_assignment,staff_employment,staff_employment,student,student,teacher_subject"_s);
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }
};

QTEST_GUILESS_MAIN(TestImportUploads)
#include "test_import_uploads.moc"

// A school's writes meet the server: the school record's settings go to the backend and come back to the
// device only by sync, and the set-up a teacher may not write (a level, a class master, the teacher of an
// offering) is refused when the device uploads it and lands in the device's record of refused writes.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/local/power_sync_db.h"
#include "data/sync/supabase_connector.h"
#include "features/school/data/school_repository.h"
#include "support/event_loop.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;
using sync::testing::valueOf;

// One server serves the whole class, while each test signs in its own client and opens an empty
// device database in a temporary directory. Two routes are covered: set-up rows are edited on the
// device, queued and uploaded by the connector, and the school's own settings go through the
// repository to the server and return by sync. The tests leave SA changed, with annual fees and
// then a pending status, so a new test should not count on its first values.
class TestSchoolBackendWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        std::string people;
        for (const char* role : {"teacher", "principal"}) {
            const auto [token, uid] = m_server->signUp(std::string(role) + "@school.local");
            // Links the account id given at sign-up to a readable person id, which the roles and
            // the class master refer to.
            people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '" + uid
                + "', '" + role + "');";
        }
        m_server->sql(people
            + "INSERT INTO school (id, name, fee_payment_mode) VALUES ('SA', 'School A', 'termly');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-principal', 'principal', 1);"
              "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'SA', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'SA', 'L1', '1A');"
              "INSERT INTO subject (id, school_id, name, coefficient) VALUES ('maths', 'SA', 'Maths', 2);"
              "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES"
              " ('o1', 'SA', 'maths', 'c1');");
    }

    void setUpWritesNeedAManager_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("check"); // on the server: its value after the upload
        QTest::addColumn<QString>("written"); // what `check` gives when the write was accepted
        QTest::addColumn<bool>("accepted");

        // The actor's name goes into the id, so the two actors add L-teacher and L-principal and
        // cannot collide.
        const QString level = u"INSERT INTO level (id, school_id, name, order_index, version) VALUES ('L-%1', 'SA', "
                              "'Form 2', 2, 0)"_s;
        const QString master = u"UPDATE sub_class SET class_master_person_id = 'p-teacher' WHERE id = 'c1'"_s;
        const QString teacher = u"UPDATE subject_offering SET teacher_person_id = 'p-%1' WHERE id = 'o1'"_s;
        // Two actors times three writes give six rows, and the principal's three are the accepted
        // ones.
        for (const char* actor : {"teacher", "principal"}) {
            const QString who = QString::fromLatin1(actor);
            const bool accepted = who == u"principal";
            QTest::addRow("%s adds a level", actor)
                << who << level.arg(who) << u"SELECT COUNT(*) FROM level WHERE id = 'L-"_s + who + u"'"_s << u"1"_s
                << accepted;
            QTest::addRow("%s names a class master", actor)
                << who << master << u"SELECT class_master_person_id FROM sub_class WHERE id = 'c1'"_s << u"p-teacher"_s
                << accepted;
            QTest::addRow("%s assigns an offering's teacher", actor)
                << who << teacher.arg(who) << u"SELECT teacher_person_id FROM subject_offering WHERE id = 'o1'"_s
                << u"p-"_s + who << accepted;
        }
    }
    void setUpWritesNeedAManager()
    {
        QFETCH(QString, actor);
        QFETCH(QString, write);
        QFETCH(QString, check);
        QFETCH(QString, written);
        QFETCH(bool, accepted);
        // Clears what an accepted row may have left, otherwise `check` could find the expected
        // value without a new write. The pattern needs the dash, so it removes L-principal but
        // keeps the seeded L1.
        m_server->sql("UPDATE sub_class SET class_master_person_id = NULL; UPDATE subject_offering SET "
                      "teacher_person_id = NULL; DELETE FROM level WHERE id LIKE 'L-%'");
        const auto client = sync::testing::signedInClient(*m_server, actor + u"@school.local"_s);
        QTemporaryDir dir;
        local::Database database(dir.filePath(u"local.db"_s));
        async::runTask(database.waitForReady());
        // Seeds the two rows that the updates touch: on an empty table an UPDATE would change
        // nothing and leave nothing to upload. The new level needs no row beforehand.
        async::runTask(database.applierTransaction([](local::ApplierContext& context) {
            context.put(u"sub_class"_s, u"c1"_s, R"({"school_id":"SA","level_id":"L1","name":"1A"})");
            context.put(
                u"subject_offering"_s, u"o1"_s, R"({"school_id":"SA","subject_id":"maths","sub_class_id":"c1"})");
        }));
        // The device accepts the write whoever the actor is; the refusal can come only from the
        // upload.
        async::runTask(database.execute(write));

        // Used for its upload alone, since no sync connection is opened in this test.
        sync::SupabaseConnector connector(*client, QUrl());
        async::runTask(connector.uploadData(database));

        // Compares two truths: an accepted write must give the expected value and a refused one
        // must not.
        QCOMPARE(QString::fromStdString(m_server->scalar(check.toStdString())) == written, accepted);
        // ps_crud is the queue of local writes. It has to be empty after a refusal too, or the
        // refused write would stay ahead of later ones.
        QCOMPARE(valueOf(database, u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        // The table's name is cut out of `check`: after ` FROM ` comes `level WHERE id = ...`,
        // whose first word is level, so the expected record is `level:42501`. That code is
        // PostgreSQL's for insufficient privilege.
        QCOMPARE(valueOf(database, u"SELECT group_concat(table_name || ':' || code) FROM sync_failure"_s),
            accepted ? QString() : QString(check.section(u" FROM "_s, 1).section(u' ', 0, 0) + u":42501"_s));
    }

    // The fee timing is the backend's: offline the change fails and nothing moves; online the device's row,
    // and so its view of the school, changes when the sync brings the row back, not when the write returns.
    void feePaymentModeComesBackBySync()
    {
        const auto client = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);
        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        local::DatabaseHandle handle;
        handle.assign(database);
        local::ReadyFlag ready;
        ready.set();
        const school::SchoolRepository repository(client, handle, ready);

        // Holds the last view the watch delivered and stays empty until there is one, so the waits
        // below test it before reading the mode.
        std::optional<school::SchoolView> latest;
        auto source = repository.watchSchool(u"SA"_s).release();
        source->start([&](std::optional<school::SchoolView> view) { latest = std::move(view); }, [](auto) {});

        sync::SyncConnection connection(*database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*client, m_server->url());
        const sync::SyncOptions options = sync::testing::quickSyncOptions(dir.path());
        async::runTask(connection.connect(connector, options));
        // The starting value has to be on the device first; without it the later checks that
        // nothing moved would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(latest && latest->feePaymentMode == u"termly", 10000);

        m_server->stop();
        // The change has to fail outright rather than wait in a queue, so after the restart the
        // server still reads termly.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, async::runTask(repository.setFeePaymentMode(school::FeePaymentMode::annual, u"SA"_s)));
        m_server->start();
        QCOMPARE(m_server->scalar("SELECT fee_payment_mode FROM school WHERE id = 'SA'"), std::string("termly"));
        QCOMPARE(valueOf(*database, u"SELECT fee_payment_mode FROM school"_s), u"termly"_s);

        // With the device's sync paused, the accepted write leaves its row as it was and queues nothing.
        async::runTask(connection.disconnect());
        async::runTask(repository.setFeePaymentMode(school::FeePaymentMode::annual, u"SA"_s));
        QCOMPARE(m_server->scalar("SELECT fee_payment_mode FROM school WHERE id = 'SA'"), std::string("annual"));
        // Gives a late notification time to arrive, so the unchanged `latest` is not just a view
        // that has yet to be updated.
        quillora::testing::settle();
        QCOMPARE(latest->feePaymentMode, u"termly"_s);
        // An empty queue shows that the setting did not travel as a local edit.
        QCOMPARE(valueOf(*database, u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);

        async::runTask(connection.connect(connector, options));
        QTRY_VERIFY_WITH_TIMEOUT(latest && latest->feePaymentMode == u"annual", 10000);
        // Stops syncing before the connection, the database and the directory go out of scope.
        async::runTask(connection.disconnect());
    }

    // Submitting makes the school "pending" with one "submitted" event by the principal; an uploaded document
    // lands at its own path with one row, which reaches the device by sync.
    void verificationReachesTheServer()
    {
        const auto client = sync::testing::signedInClient(*m_server, u"principal@school.local"_s);
        QTemporaryDir dir;
        auto database = std::make_shared<local::Database>(dir.filePath(u"local.db"_s));
        async::runTask(database->waitForReady());
        local::DatabaseHandle handle;
        handle.assign(database);
        local::ReadyFlag ready;
        ready.set();
        const school::SchoolRepository repository(client, handle, ready);

        // The person is found from the signed-in account, here before anything has synced to the
        // device, and is then passed on as the actor and the uploader.
        const std::optional<QString> person = async::runTask(repository.currentPersonId());
        QCOMPARE(person, u"p-principal"_s);
        async::runTask(repository.submitForVerification(person, u"SA"_s));
        QCOMPARE(m_server->scalar("SELECT verification_status FROM school WHERE id = 'SA'"), std::string("pending"));
        QVERIFY(!m_server->scalar("SELECT submitted_at FROM school WHERE id = 'SA'").empty());
        QCOMPARE(m_server->scalar("SELECT group_concat(event || ':' || actor_person_id) FROM "
                                  "school_verification_event WHERE school_id = 'SA'"),
            std::string("submitted:p-principal"));

        QList<school::SchoolDocView> documents;
        auto source = repository.watchDocuments(u"SA"_s).release();
        // The watch starts on an empty database, and sync is connected only after the upload. The
        // one document it later delivers can therefore have come only from the server.
        source->start([&](QList<school::SchoolDocView> rows) { documents = std::move(rows); }, [](auto) {});
        async::runTask(
            repository.uploadDocument("%PDF-1.4", u"school"_s, u"school_license"_s, u"licence.PDF"_s, person, u"SA"_s));
        const std::string path = m_server->scalar("SELECT storage_path FROM school_document WHERE school_id = 'SA'");
        QVERIFY2(QRegularExpression(u"^SA/school/school_license_\\d+\\.PDF$"_s)
                     .match(QString::fromStdString(path))
                     .hasMatch(),
            path.c_str());
        const session::StorageBucket bucket = client->storage(u"school-documents"_s);
        QCOMPARE(async::runTask(bucket.download(QString::fromStdString(path))), QByteArray("%PDF-1.4"));
        // A signed address carries its permission in a token parameter, so the test looks for that
        // and not for a whole address.
        QVERIFY(async::runTask(repository.signedDocumentUrl(QString::fromStdString(path))).contains(u"token="_s));

        sync::SyncConnection connection(*database);
        const auto connector = std::make_shared<sync::SupabaseConnector>(*client, m_server->url());
        async::runTask(connection.connect(connector, sync::testing::quickSyncOptions(dir.path())));
        QTRY_COMPARE_WITH_TIMEOUT(documents.size(), 1, 10000);
        QCOMPARE(documents.first().docType, u"school_license"_s);
        QCOMPARE(documents.first().originalName, u"licence.PDF"_s);
        QCOMPARE(documents.first().status, u"uploaded"_s);
        async::runTask(connection.disconnect());
    }

private:
    // Shared by the tests and kept until the class is destroyed; feePaymentModeComesBackBySync()
    // stops it and has to start it again for the test after it.
    std::unique_ptr<Server> m_server;
};

// A QCoreApplication is enough here, as no widgets are created, so the test needs no display.
QTEST_GUILESS_MAIN(TestSchoolBackendWrites)
#include "test_school_backend_writes.moc"

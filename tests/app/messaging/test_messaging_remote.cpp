// What messaging asks the server itself, against the server: the opening verdict, withdrawing a message and
// recording presence; only a boolean true counts as yes, and an unreachable server is no answer.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "features/messaging/data/messaging_remote.h"
#include "support/sync_devices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::messaging;
using sync::testing::Server;

// Checks messaging verdicts in two ways: by feeding raw JSON values to the functions that judge an
// answer, then by calling MessagingRemote against a running test server. The second test signs up
// two accounts, ties them to seeded rows through auth_user_id, signs in a client for each and
// compares what they are told. Order matters there: the accounts come before the SQL that needs
// their ids, and the server is stopped only once the answered calls are done.
class TestMessagingRemote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersCountOnlyAsBooleans_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("mayOpen"); // -1 none, 0 no, 1 yes
        QTest::addColumn<bool>("withdrawn");
        QTest::newRow("true") << QJsonValue(true) << 1 << true;
        QTest::newRow("false") << QJsonValue(false) << 0 << false;
        QTest::newRow("a number") << QJsonValue(1) << -1 << false;
        QTest::newRow("a text") << QJsonValue(u"true"_s) << -1 << false;
        QTest::newRow("an object") << QJsonValue(QJsonObject {{u"ok"_s, true}}) << -1 << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1 << false;
    }
    void answersCountOnlyAsBooleans()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(int, mayOpen);
        const std::optional<bool> verdict = mayOpenVerdict(answer);
        // Folds the optional into one int so that no answer (-1) stays apart from a plain no (0).
        // The JSON number 1, for example, must give -1 here and not 1.
        QCOMPARE(verdict ? int(*verdict) : -1, mayOpen);
        // Withdrawing has no third state: whatever is not the boolean true must come out as false.
        QTEST(withdrawnVerdict(answer), "withdrawn");
    }

    void theServerAnswers()
    {
        Server server;
        const auto teacher = server.signUp("teacher@remote.test");
        const auto pupil = server.signUp("pupil@remote.test");
        // p-t teaches c1, the class of s1, and both rows carry a signed-up account. s2 has no
        // class, and p-lead has neither an account nor an offering; these two give the refusals
        // below.
        server.sql("INSERT INTO school (id, name, school_code) VALUES ('S', 'S', 'SSSSQZ');"
                   "INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'C1');"
                   "INSERT INTO person (id, full_name, auth_user_id) VALUES ('p-t', 'T', '"
            + teacher.second
            + "'), ('p-lead', 'L', NULL);"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'S', 'p-t', 'teacher', 1), ('r2', 'S', 'p-lead', 'principal', 1);"
              "INSERT INTO subject_offering (id, school_id, sub_class_id, teacher_person_id) VALUES ('o', 'S', 'c1', "
              "'p-t');"
              "INSERT INTO student (id, school_id, first_name, current_sub_class_id, auth_user_id) VALUES "
              "('s1', 'S', 'P', 'c1', '"
            + pupil.second + "'), ('s2', 'S', 'Q', NULL, NULL);");
        const MessagingRemote asTeacher(sync::testing::signedInClient(server, u"teacher@remote.test"_s));
        const MessagingRemote asPupil(sync::testing::signedInClient(server, u"pupil@remote.test"_s));
        QCOMPARE(async::runTask(asTeacher.mayOpenThread(std::nullopt, u"s1"_s, u"S"_s)), std::optional<bool>(true));
        QCOMPARE(async::runTask(asTeacher.mayOpenThread(std::nullopt, u"s2"_s, u"S"_s)), std::optional<bool>(false));
        QCOMPARE(async::runTask(asPupil.mayOpenThread(u"p-lead"_s, std::nullopt, u"S"_s)), std::optional<bool>(false));
        QCOMPARE(async::runTask(asPupil.mayOpenThread(u"p-t"_s, std::nullopt, u"S"_s)), std::optional<bool>(true));
        QCOMPARE(async::runTask(asTeacher.withdrawMessage(u"no-such-message"_s)), false);
        // The call returns nothing to compare, so its effect is read from the row that carries the
        // pupil's account id, s1.
        async::runTask(asPupil.touchLastSeen());
        QVERIFY(!server.scalar("SELECT last_seen_at FROM student WHERE id = 's1'").empty());
        // Offline: no answer, and presence fails quietly.
        server.stop();
        // The same question got true while the server ran. Now it must give nullopt, which a
        // caller can tell from a refusal.
        QCOMPARE(async::runTask(asTeacher.mayOpenThread(std::nullopt, u"s1"_s, u"S"_s)), std::nullopt);
        async::runTask(asTeacher.touchLastSeen());
    }
};

QTEST_MAIN(TestMessagingRemote)
#include "test_messaging_remote.moc"

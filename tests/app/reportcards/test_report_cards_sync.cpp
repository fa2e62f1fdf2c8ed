// What the sync download delivers of marks and report cards to the families' devices: a pupil's device and a
// parent's device hold the marks and cards of their own pupil only, while the server and the school's staff
// hold every pupil's.
#include "support/sync_devices.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Device;
using sync::testing::Server;

// Starts one sync server, signs up four accounts and seeds two schools once, then lets a fresh
// device sync for each data row and compares the pupils behind its marks and report cards with the
// expected list. The rows share the server and only read from it, so they do not depend on their
// order. Accounts are addressed by their position in the email list, which ties the data rows to
// the stored tokens.
class TestReportCardsSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<Server>();
        std::string uid[4];
        const char* emails[4] = {"pupil@cards.local", "parent@cards.local", "other@cards.local", "staff@cards.local"};
        for (int i = 0; i < 4; ++i) {
            auto [token, id] = m_server->signUp(emails[i]);
            m_tokens << token;
            uid[i] = id;
        }
        // The sign-ups must come first, because their ids are spliced in here. The pupil's account
        // is linked through student.auth_user_id, the other three through person rows. Ben has no
        // account, and Cy belongs to the second school, where no account has a role.
        m_server->sql("INSERT INTO school (id, name) VALUES ('SA', 'School A'), ('SB', 'School B');"
                      "INSERT INTO person (id, auth_user_id, full_name) VALUES ('pp', '"
            + uid[1] + "', 'Parent'), ('po', '" + uid[2] + "', 'Other parent'), ('ps', '" + uid[3]
            + "', 'Staff');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'SA', 'pp', 'parent', 1), ('r2', 'SA', 'po', 'parent', 1), ('r3', 'SA', 'ps', 'principal', 1);"
              "INSERT INTO student (id, school_id, first_name, auth_user_id) VALUES ('s1', 'SA', 'Ada', '"
            + uid[0]
            + "'), ('s2', 'SA', 'Ben', NULL), ('s3', 'SB', 'Cy', NULL);"
              "INSERT INTO guardian_link (id, school_id, student_id, guardian_person_id) VALUES"
              " ('g1', 'SA', 's1', 'pp'), ('g2', 'SA', 's2', 'po');"
              "INSERT INTO mark (id, school_id, student_id, score) VALUES ('m1', 'SA', 's1', 12), ('m2', 'SA', 's2', "
              "9), ('m3', 'SB', 's3', 15);"
              "INSERT INTO report_card (id, school_id, student_id, term_id, status) VALUES"
              " ('c1', 'SA', 's1', 't1', 'released'), ('c2', 'SA', 's2', 't1', 'released'),"
              " ('c3', 'SB', 's3', 't1', 'released');");
    }

    void eachDeviceHoldsItsOwnPupilsMarksAndCards_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("pupils");
        QTest::newRow("the pupil") << 0 << u"s1"_s;
        QTest::newRow("the pupil's parent") << 1 << u"s1"_s;
        QTest::newRow("another family's parent") << 2 << u"s2"_s;
        // The principal's role is in SA, so s3 of SB must stay away from this device too.
        QTest::newRow("the school's principal") << 3 << u"s1,s2"_s;
    }
    void eachDeviceHoldsItsOwnPupilsMarksAndCards()
    {
        QFETCH(int, account);
        QFETCH(QString, pupils);
        // The server holds every pupil's rows.
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM mark"), "3");
        QCOMPARE(m_server->scalar("SELECT COUNT(*) FROM report_card"), "3");
        Device device(*m_server, m_tokens[account]);
        // qWaitFor keeps processing events while it polls, and gives up after ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return device.synced(); }, 10000));
        for (const QString& table : {u"mark"_s, u"report_card"_s}) {
            // The inner ORDER BY makes the list comparable with the expected text, and COALESCE
            // turns the NULL that group_concat yields for an empty table into an empty string.
            const QString held = device.value(
                u"SELECT COALESCE(group_concat(student_id, ','), '') FROM (SELECT student_id FROM %1 ORDER BY "
                "student_id)"_s.arg(table));
            QCOMPARE(held, pupils);
        }
    }

private:
    std::unique_ptr<Server> m_server;
    QStringList m_tokens;
};

QTEST_MAIN(TestReportCardsSync)
#include "test_report_cards_sync.moc"

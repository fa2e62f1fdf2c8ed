// A school's office connects a new pupil to parent accounts: only through a contact the parent proved (an e-mail
// or a phone confirmed by a code), never through an address the local setting confirmed by itself or a phone typed
// at sign-up, never to an account that is no parent's or that the school's own typing names, only for the school's
// own pupils and only by the office roles.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

class TestBackendParentLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<BackendFixture>();
        std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX'), "
                          "('T', 'Other', 'T9RTWX');";
        const std::vector<std::pair<std::string, std::string>> staff {
            {"principal", "S"}, {"secretary", "S"}, {"school_it", "S"}, {"teacher", "S"}, {"intruder", "T"}};
        int n = 0;
        for (const auto& [actor, school] : staff) {
            const QJsonObject session = m_server->signUp(actor + "@school.test");
            m_tokens[actor] = BackendFixture::token(session);
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
                + BackendFixture::uid(session) + "', '" + actor + "');";
            sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
                + std::to_string(++n) + "', '" + school + "', 'p-" + actor + "', '"
                + (actor == "intruder" ? std::string("principal") : actor) + "', 1);";
        }
        // Parents sign up as parents and complete their registration (their person record and parent code).
        const auto parent = [this](const std::string& name, const std::string& phone) {
            QJsonObject metadata {{QLatin1String("account_kind"), QLatin1String("parent")},
                {QLatin1String("full_name"), QString::fromStdString(name)}};
            if (!phone.empty())
                metadata.insert(QLatin1String("parent_phone"), QString::fromStdString(phone));
            const QJsonObject session = m_server->signUp(name + "@family.test", "secret-pass", metadata);
            QCOMPARE(m_server->send("POST", "/registration/complete", {}, BackendFixture::token(session)).status, 200);
            m_uids[name] = BackendFixture::uid(session);
        };
        parent("mum", "+237 677 000 111");
        parent("dad", "");
        parent("aunt", "");
        parent("uncle", "+237 655 000 222");
        m_server->sql(sql
            + "UPDATE auth_user SET email_confirmed_at = NULL WHERE email = 'dad@family.test';"
              // Mum answered a mailed link and a texted code; the others' addresses were confirmed by the local
              // setting alone, and the uncle's phone was only typed at sign-up.
              "UPDATE auth_user SET app_metadata = json_set(app_metadata, '$.proven_email', email, "
              "'$.proven_phone', '+237 677 000 111') WHERE email = 'mum@family.test';"
              // A phone the school typed on the aunt's record: her account was not created with it.
              "UPDATE person SET phone = '699 111 222' WHERE auth_user_id = '"
            + m_uids["aunt"]
            + "';"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('x1', 'S', 'Ada', 'Ngono'), "
              "('x2', 'S', 'Ben', 'Ngono'), ('y1', 'T', 'Yan', 'Other');");
    }

    // Which accounts a contact reaches (a link made twice is one link). The count answered is the same for every
    // contact of a parent new to the school as for an address nobody uses; asked again, it counts the parents the
    // school has linked by then. Before, the first answer told whether an account used the contact.
    void linksOnlyThroughProvedContacts_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("linked"); // asked again
        QTest::addColumn<QString>("linkedParents");
        QTest::newRow("proven e-mail, any case") << " MUM@Family.test "
                                                 << "" << 1 << "mum";
        QTest::newRow("proven phone without country code") << ""
                                                           << "677 000 111" << 1 << "mum";
        QTest::newRow("e-mail only the local setting confirmed") << "aunt@family.test"
                                                                 << "" << 0 << "";
        QTest::newRow("phone only typed at sign-up") << ""
                                                     << "+237 655 000 222" << 0 << "";
        QTest::newRow("e-mail and phone of one parent") << "mum@family.test"
                                                        << "+237677000111" << 1 << "mum";
        QTest::newRow("unconfirmed e-mail") << "dad@family.test"
                                            << "" << 0 << "";
        QTest::newRow("phone only the school typed") << ""
                                                     << "699 111 222" << 0 << "";
        QTest::newRow("an account that is no parent") << "secretary@school.test"
                                                      << "" << 0 << "";
        QTest::newRow("nothing to match") << ""
                                          << "" << 0 << "";
    }
    void linksOnlyThroughProvedContacts()
    {
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(int, linked);
        QFETCH(QString, linkedParents);
        m_server->sql("DELETE FROM guardian_link");
        const Reply reply = link("secretary", "x1", "S", email.toStdString(), phone.toStdString());
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, std::string(R"({"linked":0})"));
        QCOMPARE(linksOf("x1"), linkedParents);
        // Asked again, the same accounts, and no second link.
        QCOMPARE(link("secretary", "x1", "S", email.toStdString(), phone.toStdString())
                     .object()
                     .value(QLatin1String("linked"))
                     .toInt(-1),
            linked);
        QCOMPARE(linksOf("x1"), linkedParents);
    }

    // A parent the school linked to one pupil is counted when linked to the pupil's brother or sister.
    void aParentKnownToTheSchoolIsCounted()
    {
        m_server->sql("DELETE FROM guardian_link");
        QCOMPARE(link("secretary", "x1", "S", "mum@family.test", "").body, std::string(R"({"linked":0})"));
        QCOMPARE(link("secretary", "x2", "S", "", "677 000 111").body, std::string(R"({"linked":1})"));
        QCOMPARE(linksOf("x2"), QStringLiteral("mum"));
        // Another school's links count for nothing here.
        QCOMPARE(link("intruder", "y1", "T", "mum@family.test", "").body, std::string(R"({"linked":0})"));
    }

    // Only the office of the pupil's own school, signed in, with a whole request.
    void refusals_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("school");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("a teacher") << "teacher"
                                   << "x1"
                                   << "S" << 403 << "forbidden";
        QTest::newRow("another school's principal") << "intruder"
                                                    << "x1"
                                                    << "S" << 403 << "forbidden";
        QTest::newRow("a pupil of another school") << "intruder"
                                                   << "x1"
                                                   << "T" << 404 << "unknown_student";
        QTest::newRow("their pupil named under our school") << "principal"
                                                            << "y1"
                                                            << "S" << 404 << "unknown_student";
        QTest::newRow("no pupil") << "principal"
                                  << ""
                                  << "S" << 400 << "bad_request";
        QTest::newRow("no school") << "principal"
                                   << "x1"
                                   << "" << 400 << "bad_request";
        QTest::newRow("signed out") << ""
                                    << "x1"
                                    << "S" << 401 << "not_signed_in";
    }
    void refusals()
    {
        QFETCH(QString, actor);
        QFETCH(QString, student);
        QFETCH(QString, school);
        QFETCH(int, status);
        QFETCH(QString, code);
        m_server->sql("DELETE FROM guardian_link");
        const Reply reply
            = link(actor.toStdString(), student.toStdString(), school.toStdString(), "mum@family.test", "");
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.object().value(QLatin1String("error")).toString(), code);
        QCOMPARE(linksOf("x1"), QString());
        QCOMPARE(linksOf("y1"), QString());
    }

    void aBodyThatIsNoObjectIsRefused()
    {
        QCOMPARE(m_server->send("POST", "/students/link-parents", "[1", m_tokens.at("principal")).status, 400);
        QCOMPARE(m_server->send("POST", "/students/link-parents", "[1]", m_tokens.at("principal")).status, 400);
    }

private:
    Reply link(const std::string& actor, const std::string& student, const std::string& school,
        const std::string& email, const std::string& phone)
    {
        const QJsonObject body {{QLatin1String("student_id"), QString::fromStdString(student)},
            {QLatin1String("school_id"), QString::fromStdString(school)},
            {QLatin1String("guardian_email"), QString::fromStdString(email)},
            {QLatin1String("guardian_phone"), QString::fromStdString(phone)}};
        return m_server->send(
            "POST", "/students/link-parents", text(body), actor.empty() ? std::string() : m_tokens.at(actor));
    }

    // The parents linked to the pupil, by the name of their e-mail, comma-joined.
    QString linksOf(const std::string& student)
    {
        return m_server->backend().database().read([&](Connection& connection) {
            const auto names = connection.scalar(
                "SELECT coalesce(group_concat(name, ','), '') FROM (SELECT substr(u.email, 1, instr(u.email, '@') - 1) "
                "AS "
                "name FROM guardian_link g JOIN person p ON p.id = g.guardian_person_id JOIN auth_user u "
                "ON u.id = p.auth_user_id WHERE g.student_id = ?1 ORDER BY name) AS links",
                {student});
            return QString::fromStdString(std::get<std::string>(*names));
        });
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
    std::map<std::string, std::string> m_uids;
};

QTEST_MAIN(TestBackendParentLinks)
#include "test_backend_parent_links.moc"

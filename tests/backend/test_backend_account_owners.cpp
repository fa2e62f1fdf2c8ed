// Every account answers only to its owner. A parent signs up on their own; the real school and a school made a
// minute earlier by anybody both type the parent's e-mail and phone on a pupil of theirs. Only a contact the parent
// proved links the account, the answer is the same for an unproven contact as for no account at all, a link gives
// no school the parent's reset code or record, and the parent cannot be made anybody else's by their own metadata.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

constexpr const char* victimEmail = "mum@family.test";
constexpr const char* victimPhone = "+237 677 000 111";

QString errorOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("error")).toString();
}

} // namespace

class TestBackendAccountOwners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void onlyProvenContactsLink_data();
    void onlyProvenContactsLink();
    void aLinkHandsNoSchoolTheParent_data();
    void aLinkHandsNoSchoolTheParent();
    void anotherSchoolsParentIsOutOfReach_data();
    void anotherSchoolsParentIsOutOfReach();
    void theOwnerCannotRewriteWhoTheyAre_data();
    void theOwnerCannotRewriteWhoTheyAre();
    void linkingIsLimitedPerCaller();

private:
    Reply link(const std::string& school, const std::string& student, const std::string& email,
        const std::string& phone, const std::string& token);
    Reply resetRequest(const std::string& school, const std::string& person, const std::string& token);
    int linksOfVictim();
    void proveVictimEmail();

    std::unique_ptr<BackendFixture> m_server;
    std::string m_attacker; // principal of a school anybody can make
    std::string m_attackerClerk; // its secretary, with a linking allowance of its own
    std::string m_attackerSchool;
    std::string m_principal; // principal of the real school "S"
    std::string m_victim; // the parent's own session
    std::string m_victimUid;
    std::string m_victimPerson;
};

void TestBackendAccountOwners::initTestCase()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.openRatePerAddress = 1000;
        settings.openRatePerIdentifier = 100;
        settings.linkRatePerCaller = 12;
        settings.linkRatePerSchool = 1000;
    });
    const QJsonObject principal = m_server->signUp("principal@school.test");
    m_principal = BackendFixture::token(principal);
    m_server->sql("INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX');"
                  "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-principal', '"
        + BackendFixture::uid(principal)
        + "', 'Principal');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
          "('r1', 'S', 'p-principal', 'principal', 1);"
          "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('x1', 'S', 'Ada', 'Real');");

    // The parent signs up as a parent with a phone (typed, never proven) and completes the registration.
    const QJsonObject parent = m_server->signUp(victimEmail, "secret-pass",
        {{QLatin1String("account_kind"), QLatin1String("parent")}, {QLatin1String("full_name"), QLatin1String("Mum")},
            {QLatin1String("parent_phone"), QLatin1String(victimPhone)}});
    m_victim = BackendFixture::token(parent);
    m_victimUid = BackendFixture::uid(parent);
    const Reply registered = m_server->send("POST", "/registration/complete", {}, m_victim);
    QCOMPARE(registered.status, 200);
    m_victimPerson = registered.object().value(QLatin1String("person_id")).toString().toStdString();
    QVERIFY(!m_victimPerson.empty());

    // The attacker: a school made through the public sign-up, with a pupil of its own.
    QCOMPARE(m_server
                 ->send("POST", "/school/signup",
                     R"({"email":"eve@evil.test","password":"secret-pass","full_name":"Eve","school_name":"Evil"})")
                 .status,
        200);
    m_attacker = BackendFixture::token(m_server->signIn("eve@evil.test"));
    const Reply registration = m_server->send("POST", "/registration/complete", {}, m_attacker);
    m_attackerSchool = registration.object().value(QLatin1String("school_id")).toString().toStdString();
    QVERIFY(!m_attackerSchool.empty());
    const QJsonObject clerk = m_server->signUp("clerk@evil.test");
    m_attackerClerk = BackendFixture::token(clerk);
    m_server->sql("INSERT INTO student (id, school_id, first_name, last_name) VALUES ('a1', '" + m_attackerSchool
        + "', 'Fake', 'Child'); INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-clerk', '"
        + BackendFixture::uid(clerk)
        + "', 'Clerk'); INSERT INTO role_assignment (id, school_id, person_id, role, "
          "is_active) VALUES ('rc', '"
        + m_attackerSchool + "', 'p-clerk', 'secretary', 1);");
}

void TestBackendAccountOwners::init()
{
    m_server->sql("DELETE FROM guardian_link; DELETE FROM role_assignment WHERE person_id = '" + m_victimPerson
        + "'; UPDATE auth_user SET app_metadata = json_remove(app_metadata, '$.proven_email') WHERE id = '"
        + m_victimUid + "'");
}

Reply TestBackendAccountOwners::link(const std::string& school, const std::string& student, const std::string& email,
    const std::string& phone, const std::string& token)
{
    const QJsonObject body {{QLatin1String("student_id"), QString::fromStdString(student)},
        {QLatin1String("school_id"), QString::fromStdString(school)},
        {QLatin1String("guardian_email"), QString::fromStdString(email)},
        {QLatin1String("guardian_phone"), QString::fromStdString(phone)}};
    return m_server->send("POST", "/students/link-parents", text(body), token);
}

Reply TestBackendAccountOwners::resetRequest(
    const std::string& school, const std::string& person, const std::string& token)
{
    return m_server->send("POST", "/auth/reset-request",
        text(QJsonObject {{QLatin1String("school_id"), QString::fromStdString(school)},
            {QLatin1String("person_id"), QString::fromStdString(person)}}),
        token);
}

int TestBackendAccountOwners::linksOfVictim()
{
    int count = 0;
    m_server->backend().database().read([&](Connection& connection) {
        const auto found = connection.scalar(
            "SELECT count(*) FROM guardian_link WHERE guardian_person_id = ?1", {SqlValue(m_victimPerson)});
        count = int(std::get<std::int64_t>(*found));
    });
    return count;
}

void TestBackendAccountOwners::proveVictimEmail()
{
    // As a mailed confirmation link answered by the parent would.
    m_server->sql("UPDATE auth_user SET app_metadata = json_set(app_metadata, '$.proven_email', email) WHERE id = '"
        + m_victimUid + "'");
}

// Which contacts link the parent, for the real school and for the attacker alike; the answer is the answer for
// an address nobody uses, whether or not the contact linked the parent.
void TestBackendAccountOwners::onlyProvenContactsLink_data()
{
    QTest::addColumn<bool>("attacker");
    QTest::addColumn<bool>("proven");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("linked");
    QTest::newRow("auto-confirmed e-mail") << true << false << victimEmail << "" << 0;
    QTest::newRow("auto-confirmed e-mail, real school") << false << false << victimEmail << "" << 0;
    QTest::newRow("phone typed at sign-up") << true << false << "" << victimPhone << 0;
    QTest::newRow("phone typed at sign-up, local form") << true << false << ""
                                                        << "677000111" << 0;
    QTest::newRow("nobody's address") << true << false << "nobody@family.test"
                                      << "" << 0;
    QTest::newRow("proven e-mail, real school") << false << true << " MUM@family.test"
                                                << "" << 1;
}

void TestBackendAccountOwners::onlyProvenContactsLink()
{
    QFETCH(bool, attacker);
    QFETCH(bool, proven);
    QFETCH(QString, email);
    QFETCH(QString, phone);
    QFETCH(int, linked);
    if (proven)
        proveVictimEmail();
    const Reply reply = attacker ? link(m_attackerSchool, "a1", email.toStdString(), phone.toStdString(), m_attacker)
                                 : link("S", "x1", email.toStdString(), phone.toStdString(), m_principal);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, std::string(R"({"linked":0})"));
    QCOMPARE(linksOfVictim(), linked);
}

// However the parent came to be linked to a school's pupil, that school gets no reset code for the account, no
// right to rewrite the parent's record and no way to make the parent one of its staff.
void TestBackendAccountOwners::aLinkHandsNoSchoolTheParent_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::newRow("reset code") << "reset";
    QTest::newRow("reset code after giving a parent's role") << "reset with role";
    QTest::newRow("rewrite the parent's name and phone") << "rewrite";
    QTest::newRow("make the parent a teacher") << "role";
    QTest::newRow("make the parent an employee") << "employment";
}

void TestBackendAccountOwners::aLinkHandsNoSchoolTheParent()
{
    QFETCH(QString, attempt);
    proveVictimEmail();
    QCOMPARE(link(m_attackerSchool, "a1", victimEmail, "", m_attacker).status, 200);
    QCOMPARE(linksOfVictim(), 1);
    const std::string school = m_attackerSchool;
    const auto rest = [&](const std::string& method, const std::string& path, const std::string& body) {
        return m_server->send(method, "/rest/v1/" + path, body, m_attacker);
    };
    if (attempt == u"reset" || attempt == u"reset with role") {
        if (attempt == u"reset with role")
            m_server->sql("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('rp', '"
                + school + "', '" + m_victimPerson + "', 'parent', 1)");
        const Reply reply = resetRequest(school, m_victimPerson, m_attacker);
        QCOMPARE(reply.status, 403);
        QCOMPARE(errorOf(reply), QStringLiteral("forbidden"));
    } else if (attempt == u"rewrite") {
        const Reply reply
            = rest("PATCH", "person?id=eq." + m_victimPerson, R"({"full_name":"Eve's puppet","phone":"+237 600"})");
        QVERIFY2(reply.status == 204 || reply.status == 403, reply.body.c_str());
        const QJsonObject own
            = m_server->send("GET", "/rest/v1/person?select=full_name,phone", {}, m_victim).array().at(0).toObject();
        QCOMPARE(own.value(QLatin1String("full_name")).toString(), QStringLiteral("Mum"));
    } else {
        const std::string body = attempt == u"role"
            ? R"({"school_id":")" + school + R"(","person_id":")" + m_victimPerson
                + R"(","role":"teacher","is_active":true})"
            : R"({"school_id":")" + school + R"(","person_id":")" + m_victimPerson + R"("})";
        const Reply reply = rest("POST", attempt == u"role" ? "role_assignment" : "staff_employment", body);
        QCOMPARE(reply.status, 403);
        QCOMPARE(resetRequest(school, m_victimPerson, m_attacker).status, 403);
    }
    // The parent still signs in with their own password.
    QCOMPARE(m_server
                 ->send("POST", "/auth/v1/token?grant_type=password",
                     text(QJsonObject {{QLatin1String("email"), QLatin1String(victimEmail)},
                         {QLatin1String("password"), QLatin1String("secret-pass")}}))
                 .status,
        200);
}

// The real school linked the parent (through the guardian's own claim); a school made by anybody types the
// parent's e-mail and phone on a pupil of its own and then tries to reach the parent. Before, the typed contact
// linked the parent and the school read and rewrote the parent's record and avatar.
void TestBackendAccountOwners::anotherSchoolsParentIsOutOfReach_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::newRow("read the parent's record") << "person";
    QTest::newRow("read the parent's links") << "links";
    QTest::newRow("read the parent's avatar") << "avatar";
    QTest::newRow("rewrite the parent's name") << "rename";
    QTest::newRow("replace the parent's avatar") << "replace";
}

void TestBackendAccountOwners::anotherSchoolsParentIsOutOfReach()
{
    QFETCH(QString, attempt);
    m_server->sql("INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('g-real', 'S', '"
        + m_victimPerson + "', 'x1')");
    const std::string avatar = "/storage/v1/object/avatars/" + m_victimUid + "/avatar.jpg";
    QCOMPARE(
        m_server->send("POST", avatar, "mum's face", m_victim, {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}})
            .status,
        200);
    QCOMPARE(link(m_attackerSchool, "a1", victimEmail, victimPhone, m_attackerClerk).status, 200);
    if (attempt == u"person" || attempt == u"links") {
        const std::string path = attempt == u"person"
            ? "/rest/v1/person?select=full_name,email,phone,parent_code&id=eq." + m_victimPerson
            : "/rest/v1/guardian_link?select=id&guardian_person_id=eq." + m_victimPerson;
        const Reply reply = m_server->send("GET", path, {}, m_attacker);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, std::string("[]"));
    } else if (attempt == u"avatar") {
        QVERIFY(m_server->send("GET", avatar, {}, m_attacker).status != 200);
    } else if (attempt == u"rename") {
        const Reply reply = m_server->send(
            "PATCH", "/rest/v1/person?id=eq." + m_victimPerson, R"({"full_name":"Eve's puppet"})", m_attacker);
        QVERIFY2(reply.status == 204 || reply.status == 403, reply.body.c_str());
    } else {
        QVERIFY(m_server->send("POST", avatar, "eve's face", m_attacker, {{"x-upsert", "true"}}).status != 200);
    }
    // The parent's own record and avatar are as the parent left them.
    const QJsonObject own
        = m_server->send("GET", "/rest/v1/person?select=full_name", {}, m_victim).array().at(0).toObject();
    QCOMPARE(own.value(QLatin1String("full_name")).toString(), QStringLiteral("Mum"));
    QCOMPARE(m_server->send("GET", avatar, {}, m_victim).body, std::string("mum's face"));
}

// What the parent's own metadata may not change: the kind of account (which decides who answers for it) and the
// phone it signed up with.
void TestBackendAccountOwners::theOwnerCannotRewriteWhoTheyAre_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kept");
    QTest::newRow("account kind") << "account_kind"
                                  << "student"
                                  << "parent";
    QTest::newRow("account kind removed") << "account_kind"
                                          << ""
                                          << "parent";
    QTest::newRow("sign-in phone") << "parent_phone"
                                   << "+237 699 00 01 11" << victimPhone;
}

void TestBackendAccountOwners::theOwnerCannotRewriteWhoTheyAre()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, kept);
    const QJsonValue sent = value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
    const Reply reply = m_server->send("PUT", "/auth/v1/user",
        text(QJsonObject {
            {QLatin1String("data"), QJsonObject {{key, sent}, {QLatin1String("bio"), QLatin1String("hi")}}}}),
        m_victim);
    QCOMPARE(reply.status, 200);
    const QJsonObject metadata = m_server->send("GET", "/auth/v1/user", {}, m_victim)
                                     .object()
                                     .value(QLatin1String("user_metadata"))
                                     .toObject();
    QCOMPARE(metadata.value(key).toString(), kept);
    // What the holder may change still changes.
    QCOMPARE(metadata.value(QLatin1String("bio")).toString(), QStringLiteral("hi"));
}

// One caller may not sweep contacts: after its allowance the route answers 429 and links nothing more.
void TestBackendAccountOwners::linkingIsLimitedPerCaller()
{
    proveVictimEmail();
    // A fresh member of the attacker's office, whose allowance nothing has used yet.
    const QJsonObject sweeper = m_server->signUp("sweeper@evil.test");
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-sweeper', '"
        + BackendFixture::uid(sweeper)
        + "', 'Sweeper'); INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('rs', '"
        + m_attackerSchool + "', 'p-sweeper', 'secretary', 1)");
    const std::string token = BackendFixture::token(sweeper);
    for (int i = 1; i <= 12; ++i)
        QCOMPARE(link(m_attackerSchool, "a1", "probe" + std::to_string(i) + "@family.test", "", token).status, 200);
    const Reply refused = link(m_attackerSchool, "a1", victimEmail, "", token);
    QCOMPARE(refused.status, 429);
    QVERIFY(!refused.header("Retry-After").empty());
    QCOMPARE(linksOfVictim(), 0);
}

QTEST_MAIN(TestBackendAccountOwners)
#include "test_backend_account_owners.moc"

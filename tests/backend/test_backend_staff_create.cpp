// Registering a member of staff through the product's service: what one call creates (and syncs), who may give
// which role, the refusals, and the new person's own claim of the account with the code and phone.
#include "support/backend_fixture.h"

#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

QString errorOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("error")).toString();
}

void settingsForTests(Settings& settings)
{
    settings.openRatePerAddress = 1000;
    settings.openRatePerIdentifier = 1000;
    settings.claimRatePerIdentifier = 1000;
    settings.mailDomain = "quillora.test";
}

QJsonObject body(const QString& role = QStringLiteral("teacher"), const QJsonArray& extra = {},
    const QJsonArray& subjects = {QStringLiteral("sub-maths")})
{
    return {{QLatin1String("school_id"), QLatin1String("SA")},
        {QLatin1String("full_name"), QLatin1String(" Ada Ngono ")}, {QLatin1String("role"), role},
        {QLatin1String("extra_roles"), extra}, {QLatin1String("subject_ids"), subjects},
        {QLatin1String("employment_type"), QLatin1String("part_time")},
        {QLatin1String("phone"), QLatin1String("677 000 111")}};
}

} // namespace

class TestBackendStaffCreate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void oneCallCreatesTheRecord();
    void whoMayGiveWhichRole_data();
    void whoMayGiveWhichRole();
    void refusals_data();
    void refusals();
    void theNewMemberClaimsAndSignsIn();

private:
    Reply create(const QJsonObject& request, const std::string& actor)
    {
        return m_server->send(
            "POST", "/staff/create", text(request), actor.empty() ? std::string() : m_tokens.at(actor));
    }
    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
};

void TestBackendStaffCreate::init()
{
    m_server = std::make_unique<BackendFixture>(&settingsForTests);
    std::string sql = "INSERT INTO school (id, name, school_code, verification_status, short_name) VALUES "
                      "('SA', 'Lycée Moderne', 'K7QDMX', 'verified', 'lycee'), ('SB', 'School B', 'BBBBBB', "
                      "'verified', 'bravo');"
                      "INSERT INTO department (id, school_id, name) VALUES ('dep-sci', 'SA', 'Sciences'), "
                      "('dep-b', 'SB', 'Other');"
                      "INSERT INTO subject (id, school_id, name) VALUES ('sub-maths', 'SA', 'Maths'), "
                      "('sub-phys', 'SA', 'Physics'), ('sub-b', 'SB', 'Theirs');";
    // One user per role in school A; "head" heads school B only; "vice_accountant" holds both roles.
    const std::vector<std::pair<std::string, std::vector<std::string>>> actors {{"principal", {"principal"}},
        {"proprietor", {"proprietor"}}, {"vice", {"vice_principal"}}, {"accountant", {"accountant"}},
        {"it", {"school_it"}}, {"secretary", {"secretary"}}, {"teacher", {"teacher"}},
        {"vice_principal_head", {"vice_principal", "principal"}}};
    int row = 0;
    for (const auto& [actor, roles] : actors) {
        const QJsonObject session = m_server->signUp(actor + "@test.local");
        m_tokens[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
        for (const std::string& role : roles)
            sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
                + std::to_string(++row) + "', 'SA', 'p-" + actor + "', '" + role + "', 1);";
    }
    const QJsonObject head = m_server->signUp("head@test.local");
    m_tokens["head"] = BackendFixture::token(head);
    sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-head', '" + BackendFixture::uid(head)
        + "', 'Head B'); INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
          "('rb', 'SB', 'p-head', 'principal', 1);"
          "INSERT INTO person (id, full_name, email) VALUES ('p-old', 'Old Hand', 'old@mail.cm');"
          "INSERT INTO staff_employment (id, school_id, person_id, status) VALUES ('e-old', 'SA', 'p-old', "
          "'terminated');";
    m_server->sql(sql);
}

// The person, the employment with its code, both roles and the subjects, in one answer; the rows sync to the
// school's staff devices like any other write.
void TestBackendStaffCreate::oneCallCreatesTheRecord()
{
    QJsonObject request = body(QStringLiteral("hod"), {QStringLiteral("teacher"), QStringLiteral("hod")},
        {QStringLiteral("sub-maths"), QStringLiteral("sub-phys")});
    request.insert(QLatin1String("email"), QLatin1String(" ada@mail.cm "));
    request.insert(QLatin1String("primary_department_id"), QLatin1String("dep-sci"));
    request.insert(QLatin1String("base_salary"), 125000.5);
    const Reply reply = create(request, "principal");
    QCOMPARE(reply.status, 201);
    const QJsonObject answer = reply.object();
    QCOMPARE(answer.value(QLatin1String("full_name")).toString(), QStringLiteral("Ada Ngono"));
    QCOMPARE(answer.value(QLatin1String("staff_code")).toString(), QStringLiteral("K7QDMX-STF-002"));
    QCOMPARE(
        answer.value(QLatin1String("school_email")).toString(), QStringLiteral("adangono.hod@lycee.quillora.test"));
    QCOMPARE(answer.value(QLatin1String("personal_email")).toString(), QStringLiteral("ada@mail.cm"));
    QCOMPARE(answer.value(QLatin1String("phone")).toString(), QStringLiteral("677 000 111"));
    QCOMPARE(answer.value(QLatin1String("department")).toString(), QStringLiteral("Sciences"));
    const QString person = answer.value(QLatin1String("person_id")).toString();

    // What the school's devices read back.
    const std::string token = m_tokens.at("principal");
    const Reply people = m_server->send("GET",
        "/rest/v1/person?select=full_name,email,phone,school_email,auth_user_id&id=eq." + person.toStdString(), {},
        token);
    QCOMPARE(people.status, 200);
    QCOMPARE(people.array().size(), 1);
    QCOMPARE(people.array().at(0).toObject().value(QLatin1String("school_email")).toString(),
        QStringLiteral("adangono.hod@lycee.quillora.test"));
    QVERIFY(people.array().at(0).toObject().value(QLatin1String("auth_user_id")).isNull());
    const Reply employment = m_server->send("GET",
        "/rest/v1/staff_employment?select=staff_code,employment_type,status,primary_department_id,base_salary"
        "&person_id=eq."
            + person.toStdString(),
        {}, token);
    QCOMPARE(employment.array().size(), 1);
    const QJsonObject job = employment.array().at(0).toObject();
    QCOMPARE(job.value(QLatin1String("employment_type")).toString(), QStringLiteral("part_time"));
    QCOMPARE(job.value(QLatin1String("status")).toString(), QStringLiteral("active"));
    QCOMPARE(job.value(QLatin1String("base_salary")).toDouble(), 125000.5);
    const Reply roles = m_server->send(
        "GET", "/rest/v1/role_assignment?select=role&order=role&person_id=eq." + person.toStdString(), {}, token);
    QCOMPARE(roles.array().size(), 2);
    QCOMPARE(roles.array().at(0).toObject().value(QLatin1String("role")).toString(), QStringLiteral("hod"));
    QCOMPARE(roles.array().at(1).toObject().value(QLatin1String("role")).toString(), QStringLiteral("teacher"));
    const Reply subjects = m_server->send(
        "GET", "/rest/v1/teacher_subject?select=subject_id&person_id=eq." + person.toStdString(), {}, token);
    QCOMPARE(subjects.array().size(), 2);

    // A second person of the same name gets the next code and a numbered address though neither has an account.
    const Reply twin = create(body(), "principal");
    QCOMPARE(twin.status, 201);
    QCOMPARE(twin.object().value(QLatin1String("staff_code")).toString(), QStringLiteral("K7QDMX-STF-003"));
    QCOMPARE(twin.object().value(QLatin1String("school_email")).toString(),
        QStringLiteral("adangono.teacher@lycee.quillora.test"));
    QVERIFY(twin.object().value(QLatin1String("personal_email")).isNull());
    QVERIFY(twin.object().value(QLatin1String("department")).isNull());
    const Reply third = create(body(), "principal");
    QCOMPARE(third.object().value(QLatin1String("school_email")).toString(),
        QStringLiteral("adangono2.teacher@lycee.quillora.test"));
}

// Each role asked for must be one the caller's roles may write: heads give the nine, a vice-principal the roles
// outside those it does not manage; an accountant, an IT officer (who could claim what they create) or anybody
// else none; a head of another school nothing here.
void TestBackendStaffCreate::whoMayGiveWhichRole_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("status");
    QTest::newRow("principal, vice-principal") << "principal"
                                               << "vice_principal"
                                               << "" << 201;
    QTest::newRow("proprietor, accountant") << "proprietor"
                                            << "accountant"
                                            << "secretary" << 201;
    QTest::newRow("vice-principal, teacher and class master") << "vice"
                                                              << "teacher"
                                                              << "class_master" << 201;
    QTest::newRow("vice-principal, IT") << "vice"
                                        << "school_it"
                                        << "" << 201;
    QTest::newRow("vice-principal, another vice-principal") << "vice"
                                                            << "vice_principal"
                                                            << "" << 403;
    QTest::newRow("vice-principal, secretary as extra") << "vice"
                                                        << "teacher"
                                                        << "secretary" << 403;
    QTest::newRow("vice-principal who is principal, accountant") << "vice_principal_head"
                                                                 << "accountant"
                                                                 << "" << 201;
    QTest::newRow("accountant, vice-principal") << "accountant"
                                                << "vice_principal"
                                                << "" << 403;
    QTest::newRow("accountant, teacher") << "accountant"
                                         << "teacher"
                                         << "" << 403;
    QTest::newRow("IT officer, principal's deputy") << "it"
                                                    << "vice_principal"
                                                    << "" << 403;
    QTest::newRow("secretary, teacher") << "secretary"
                                        << "teacher"
                                        << "" << 403;
    QTest::newRow("teacher, teacher") << "teacher"
                                      << "teacher"
                                      << "" << 403;
    QTest::newRow("head of another school") << "head"
                                            << "teacher"
                                            << "" << 403;
}

void TestBackendStaffCreate::whoMayGiveWhichRole()
{
    QFETCH(QString, actor);
    QFETCH(QString, role);
    QFETCH(QString, extra);
    QFETCH(int, status);
    QJsonObject request = body(role, extra.isEmpty() ? QJsonArray() : QJsonArray {extra});
    const Reply reply = create(request, actor.toStdString());
    QCOMPARE(reply.status, status);
    if (status == 403) {
        QCOMPARE(errorOf(reply), QStringLiteral("forbidden"));
        // Nothing was written.
        const Reply people
            = m_server->send("GET", "/rest/v1/person?select=id&full_name=eq.Ada%20Ngono", {}, m_tokens.at("principal"));
        QCOMPARE(people.array().size(), 0);
    }
}

void TestBackendStaffCreate::refusals_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value"); // JSON text of the member; empty: removed
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("field");
    QTest::newRow("signed out") << ""
                                << ""
                                << "" << 401 << "not_signed_in"
                                << "";
    QTest::newRow("e-mail of an account") << "principal"
                                          << "email"
                                          << "\"Teacher@Test.Local\"" << 409 << "email_taken"
                                          << "email";
    QTest::newRow("e-mail of a former staff member") << "principal"
                                                     << "email"
                                                     << "\" OLD@mail.cm\"" << 409 << "email_taken"
                                                     << "email";
    QTest::newRow("e-mail of no shape") << "principal"
                                        << "email"
                                        << "\"ada@\"" << 400 << "invalid_email"
                                        << "";
    QTest::newRow("one-letter name") << "principal"
                                     << "full_name"
                                     << "\" A \"" << 400 << "missing_name"
                                     << "";
    QTest::newRow("no phone") << "principal"
                              << "phone"
                              << "" << 400 << "phone_required"
                              << "";
    QTest::newRow("unknown role") << "principal"
                                  << "role"
                                  << "\"janitor\"" << 400 << "invalid_role"
                                  << "";
    QTest::newRow("the principal's role") << "proprietor"
                                          << "role"
                                          << "\"principal\"" << 400 << "invalid_role"
                                          << "";
    QTest::newRow("roles not a list") << "principal"
                                      << "extra_roles"
                                      << "\"hod\"" << 400 << "bad_request"
                                      << "";
    QTest::newRow("employment type") << "principal"
                                     << "employment_type"
                                     << "\"support\"" << 400 << "invalid_employment_type"
                                     << "";
    QTest::newRow("salary as text") << "principal"
                                    << "base_salary"
                                    << "\"12,5\"" << 400 << "invalid_salary"
                                    << "";
    QTest::newRow("negative salary") << "principal"
                                     << "base_salary"
                                     << "-5" << 400 << "invalid_salary"
                                     << "";
    QTest::newRow("salary from an IT officer") << "it"
                                               << "base_salary"
                                               << "5000" << 403 << "pay_forbidden"
                                               << "base_salary";
    QTest::newRow("another school's department") << "principal"
                                                 << "primary_department_id"
                                                 << "\"dep-b\"" << 400 << "unknown_department"
                                                 << "";
    QTest::newRow("another school's subject") << "principal"
                                              << "subject_ids"
                                              << "[\"sub-maths\", \"sub-b\"]" << 400 << "unknown_subject"
                                              << "";
    QTest::newRow("no school") << "principal"
                               << "school_id"
                               << "" << 400 << "bad_request"
                               << "";
}

void TestBackendStaffCreate::refusals()
{
    QFETCH(QString, actor);
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, field);
    QJsonObject request = body();
    if (!member.isEmpty()) {
        if (value.isEmpty())
            request.remove(member);
        else
            request.insert(member, QJsonDocument::fromJson("[" + value.toUtf8() + "]").array().at(0));
    }
    const Reply reply = create(request, actor.toStdString());
    QCOMPARE(reply.status, status);
    QCOMPARE(errorOf(reply), error);
    QCOMPARE(reply.object().value(QLatin1String("field")).toString(), field);
}

// The code and phone from the answer claim the account, which then signs in with the school e-mail handed over.
void TestBackendStaffCreate::theNewMemberClaimsAndSignsIn()
{
    const Reply created = create(body(), "vice");
    QCOMPARE(created.status, 201);
    const QString code = created.object().value(QLatin1String("staff_code")).toString();
    const QString schoolEmail = created.object().value(QLatin1String("school_email")).toString();
    const Reply claimed = m_server->send("POST", "/staff/signup",
        text(QJsonObject {{QLatin1String("staff_code"), code.toLower()},
            {QLatin1String("password"), QLatin1String("secret-pass")},
            {QLatin1String("phone"), QLatin1String("677000111")}}));
    QCOMPARE(claimed.status, 200);
    QCOMPARE(claimed.object().value(QLatin1String("email")).toString(), schoolEmail);
    const QJsonObject session = m_server->signIn(schoolEmail.toStdString());
    QVERIFY(!BackendFixture::token(session).empty());
    // The code finds the account at sign-in, and the record is now that account's.
    const Reply resolved
        = m_server->send("POST", "/auth/resolve-login", text(QJsonObject {{QLatin1String("identifier"), code}}));
    QCOMPARE(resolved.object().value(QLatin1String("email")).toString(), schoolEmail);
    const Reply again = m_server->send("POST", "/staff/signup",
        text(
            QJsonObject {{QLatin1String("staff_code"), code}, {QLatin1String("password"), QLatin1String("secret-pass")},
                {QLatin1String("phone"), QLatin1String("677 000 111")}}));
    QCOMPARE(errorOf(again), QStringLiteral("already_registered"));
}

QTEST_MAIN(TestBackendStaffCreate)
#include "test_backend_staff_create.moc"

// The product service's version answer and the completion of registrations left pending by a sign-up: what each
// account kind gets, that a second call creates nothing, and that the memberships then read back; the demo
// school's principal signs in, and each kind of demo account reads its own pupils.
#include "support/backend_fixture.h"

#include "admin/administration.h"
#include "db/database.h"
#include "policy/policy.h"
#include "server.h"
#include "settings.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Text that is not a JSON object, broken JSON included, becomes an empty object instead of an
// error, so a typing slip in a test's metadata shows up as missing fields.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A missing key, a null and a value that is not a string all come back as an empty string. Tests
// that expect "" accept each of these.
QString member(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString();
}

} // namespace

// Most tests follow one path: sign up with metadata that describes the account, complete the
// registration with the session's token, then compare the answer with the rows. Those rows are
// read over HTTP when the access rules matter and straight from the database when they must not
// interfere.
class TestBackendRegistration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new server for each test function and each data row. The rows of one test can therefore
    // reuse the same e-mail address, and counts of 0 or 1 hold without cleaning up tables.
    void init() { m_server = std::make_unique<BackendFixture>(); }
    void cleanup() { m_server.reset(); }

    void versionAnswersTheSettings();
    void completion_data();
    void completion();
    void secondCallCreatesNothing();
    void membershipsReadBackAfterCompletion();
    void refusals_data();
    void refusals();
    void demoPrincipalSignsIn();
    void demoAccountsReadTheirOwnRows();

private:
    // The body is empty: what gets created follows from the metadata stored at sign-up, and the
    // token says whose it is. An empty token stands for a caller who is not signed in.
    Reply complete(const std::string& token) { return m_server->send("POST", "/registration/complete", {}, token); }
    // Rows of a table, counted directly in the server's database.
    std::int64_t count(const std::string& sql)
    {
        // The query must yield an integer as its first value, as count(*) does, because std::get
        // throws on another type. It bypasses the REST rules, so it sees rows of every school.
        return m_server->backend().database().read(
            [&](Connection& connection) { return std::get<std::int64_t>(*connection.scalar(sql)); });
    }
    std::unique_ptr<BackendFixture> m_server;
};

void TestBackendRegistration::versionAnswersTheSettings()
{
    // Unset values are null: the client treats a missing latest version as "no decision".
    const Reply bare = m_server->send("GET", "/app/version", {}, {}, {{"apikey", ""}});
    QCOMPARE(bare.status, 200);
    QCOMPARE(bare.body, std::string(R"({"download_url":null,"latest":null,"minimum_supported":null})"));

    // A second server with its own settings runs beside m_server, which keeps the unset values
    // checked above.
    BackendFixture configured([](Settings& settings) {
        settings.apply("latest_version", "2.9.1");
        settings.apply("minimum_supported_version", "2.8.0");
        settings.apply("download_url", "https://downloads.example.org/quillora-2.9.1.msi");
    });
    // The client sends no key and no token.
    httplib::Client client("127.0.0.1", configured.backend().port());
    const auto reply = client.Get("/app/version");
    // The result is empty when the connection itself fails, so it must be checked before it is
    // dereferenced for status and body.
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
    QCOMPARE(member(answer, "latest"), QStringLiteral("2.9.1"));
    QCOMPARE(member(answer, "minimum_supported"), QStringLiteral("2.8.0"));
    QCOMPARE(member(answer, "download_url"), QStringLiteral("https://downloads.example.org/quillora-2.9.1.msi"));
}

void TestBackendRegistration::completion_data()
{
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<QString>("roles"); // the registering user's roles in the new school, in order
    // True when somebody other than the registering user is to be principal, in which case the
    // answer must also describe that second person.
    QTest::addColumn<bool>("separatePrincipal");

    QTest::newRow("principal") << R"({"account_kind":"school","school_name":"Lycée Test","school_role":"principal"})"
                               << "principal" << false;
    // One person takes both roles, and the expected text fixes their order: proprietor first, then
    // principal.
    QTest::newRow("proprietor who runs the school")
        << R"({"account_kind":"school","school_name":"Lycée Test","school_role":"proprietor","also_principal":true})"
        << "proprietor,principal" << false;
    // The two raw strings join into one JSON object: the first ends with a comma and the second
    // adds the principal's name and e-mail and closes the brace.
    QTest::newRow("proprietor with a principal")
        << R"({"account_kind":"school","school_name":"Lycée Test","school_role":"proprietor","also_principal":false,)"
           R"("principal_name":"Grace Principal","principal_email":"grace@school.test"})"
        << "proprietor" << true;
}

void TestBackendRegistration::completion()
{
    QFETCH(QString, metadata);
    QFETCH(QString, roles);
    QFETCH(bool, separatePrincipal);
    const QJsonObject session
        = m_server->signUp("owner@test.local", "secret-pass", parse(metadata.toUtf8().constData()));
    const Reply reply = complete(BackendFixture::token(session));
    QCOMPARE(reply.status, 200);
    const QJsonObject answer = reply.object();
    QCOMPARE(member(answer, "account_kind"), QStringLiteral("school"));
    QCOMPARE(answer.value(QLatin1String("created")).toBool(), true);
    QCOMPARE(member(answer, "verification_status"), QStringLiteral("unverified"));
    // The school code is generated, so its length alone is checked, and the staff codes are then
    // built from it. A code ABC123 would give ABC123-STF-001 to the person who registers.
    const QString schoolCode = member(answer, "school_code");
    QCOMPARE(schoolCode.size(), 6);
    QCOMPARE(member(answer, "staff_code"), schoolCode + QStringLiteral("-STF-001"));

    const std::string uid = BackendFixture::uid(session);
    const std::string schoolId = member(answer, "school_id").toStdString();
    // Reads the roles directly from the database, for this user and this school. The inner query
    // sorts by rowid so that group_concat joins them in the order they were inserted, as in
    // "proprietor,principal".
    const QString held = m_server->backend().database().read([&](Connection& connection) {
        Statement statement = connection.prepare(
            "SELECT group_concat(ra.role) FROM (SELECT ra.role FROM role_assignment ra JOIN person p ON p.id = "
            "ra.person_id WHERE p.auth_user_id = ?1 AND ra.school_id = ?2 ORDER BY ra.rowid) AS ra");
        statement.bindAll({uid, schoolId});
        // An aggregate without GROUP BY gives exactly one row, so a single step is enough. With no
        // roles that row holds NULL, which cannot match an expected list.
        statement.step();
        return QString::fromStdString(statement.text(0));
    });
    QCOMPARE(held, roles);
    // Nobody creates a school without a status, and a new one is never verified.
    QCOMPARE(count("SELECT count(*) FROM school WHERE verification_status IS NULL OR verification_status = "
                   "'verified'"),
        std::int64_t(0));
    // The first two data rows end here, after checking that no second staff code was handed out.
    // What follows holds only for a principal named by the proprietor.
    if (!separatePrincipal) {
        QCOMPARE(member(answer, "principal_staff_code"), QString());
        return;
    }
    // The principal is the second staff member of the new school, so the number after the
    // registering proprietor's 001 is 002.
    QCOMPARE(member(answer, "principal_staff_code"), schoolCode + QStringLiteral("-STF-002"));
    QCOMPARE(member(answer, "principal_name"), QStringLiteral("Grace Principal"));
    QCOMPARE(member(answer, "principal_email"), QStringLiteral("grace@school.test"));
    // The principal has a record and a role but no account: they claim it with the staff code.
    QCOMPARE(count("SELECT count(*) FROM person p JOIN role_assignment ra ON ra.person_id = p.id "
                   "WHERE ra.role = 'principal' AND p.auth_user_id IS NULL AND p.full_name = 'Grace Principal'"),
        std::int64_t(1));
}

void TestBackendRegistration::secondCallCreatesNothing()
{
    const char* const kinds[] = {
        R"({"account_kind":"school","school_name":"Lycée Test","school_role":"principal"})",
        R"({"account_kind":"parent","parent_phone":"+237 650 00 00 01"})",
        R"({"account_kind":"organization","org_name":"Books For All","org_type":"ngo","org_reg":"RC-1","org_location":"Douala"})",
    };
    // The same five tables are counted for each account kind, so a second call that wrote into a
    // table of another kind would show as well.
    const char* const tables[] = {"school", "person", "role_assignment", "staff_employment", "organization"};
    // The three kinds share one server, so the counter keeps the addresses apart: user0, user1 and
    // user2.
    int n = 0;
    for (const char* metadata : kinds) {
        const std::string token = BackendFixture::token(
            m_server->signUp("user" + std::to_string(n++) + "@test.local", "secret-pass", parse(metadata)));
        const QJsonObject first = complete(token).object();
        QCOMPARE(first.value(QLatin1String("created")).toBool(), true);
        // The counts are taken after the first call and compared after the second, so they need
        // not start from zero and rows of the earlier kinds do no harm.
        std::vector<std::int64_t> before;
        for (const char* table : tables)
            before.push_back(count(std::string("SELECT count(*) FROM ") + table));
        QJsonObject second = complete(token).object();
        QCOMPARE(second.value(QLatin1String("created")).toBool(), false);
        // The two answers should differ in created alone. Once that is set back to true, the whole
        // objects can be compared, which also proves that codes and ids are repeated and not
        // issued anew.
        second.insert(QLatin1String("created"), true);
        QCOMPARE(second, first);
        for (std::size_t i = 0; i < std::size(tables); ++i)
            QCOMPARE(count(std::string("SELECT count(*) FROM ") + tables[i]), before[i]);
    }
    // Checked once after the loop: one parent with a PAR- code and the phone given at sign-up,
    // although completion ran twice.
    QCOMPARE(count("SELECT count(*) FROM person WHERE parent_code LIKE 'PAR-%' AND phone = '+237 650 00 00 01'"),
        std::int64_t(1));
    QCOMPARE(count("SELECT count(*) FROM organization WHERE status = 'pending' AND org_code LIKE 'ORG-%' AND type = "
                   "'ngo'"),
        std::int64_t(1));
}

void TestBackendRegistration::membershipsReadBackAfterCompletion()
{
    const QJsonObject session = m_server->signUp("head@test.local", "secret-pass",
        parse(R"({"account_kind":"school","school_name":"Lycée Test","school_role":"principal"})"));
    const std::string token = BackendFixture::token(session);
    const QJsonObject answer = complete(token).object();
    // What the client reads at sign-in: its person row, then its roles with the embedded school.
    const QJsonArray persons
        = m_server->send("GET", "/rest/v1/person?select=id&auth_user_id=eq." + BackendFixture::uid(session), {}, token)
              .array();
    // Exactly one row is needed, because its id builds the next query.
    QCOMPARE(persons.size(), 1);
    const std::string personId = persons.first().toObject().value(QLatin1String("id")).toString().toStdString();
    // In PostgREST's syntax, school:school_id(...) follows the foreign key school_id and embeds
    // that school under the name school, so role and school arrive in one request.
    const Reply roles = m_server->send("GET",
        "/rest/v1/role_assignment?select=role,school:school_id(id,name,school_code)&person_id=eq." + personId
            + "&is_active=eq.true",
        {}, token);
    QCOMPARE(roles.status, 200);
    QCOMPARE(roles.array().size(), 1);
    const QJsonObject row = roles.array().first().toObject();
    QCOMPARE(member(row, "role"), QStringLiteral("principal"));
    const QJsonObject school = row.value(QLatin1String("school")).toObject();
    // Compares what REST returns with what completion answered, so both must speak of the same
    // school and not merely of one with the same name.
    QCOMPARE(member(school, "id"), member(answer, "school_id"));
    QCOMPARE(member(school, "name"), QStringLiteral("Lycée Test"));
    QCOMPARE(member(school, "school_code"), member(answer, "school_code"));
}

void TestBackendRegistration::refusals_data()
{
    QTest::addColumn<QString>("metadata"); // empty: no token at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // The null string means that no account is signed up at all. The next row, "{}", is not empty:
    // it signs up an account whose metadata names no kind.
    QTest::newRow("no token") << QString() << 401 << "not_signed_in";
    QTest::newRow("no account kind") << "{}" << 400 << "nothing_to_complete";
    QTest::newRow("staff claim their record elsewhere")
        << R"({"account_kind":"staff"})" << 400 << "nothing_to_complete";
    QTest::newRow("school without a name")
        << R"({"account_kind":"school","school_role":"principal"})" << 400 << "missing_school_name";
    QTest::newRow("unknown school role") << R"({"account_kind":"school","school_name":"X Y","school_role":"teacher"})"
                                         << 400 << "invalid_school_role";
    // With also_principal false somebody else must be principal, yet neither a name nor an e-mail
    // is given, so the school is refused instead of being created without one.
    QTest::newRow("proprietor without the principal")
        << R"({"account_kind":"school","school_name":"X Y","school_role":"proprietor","also_principal":false})" << 400
        << "missing_principal";
}

void TestBackendRegistration::refusals()
{
    QFETCH(QString, metadata);
    QFETCH(int, status);
    QFETCH(QString, error);
    // An empty metadata text skips the sign-up and leaves the token empty, which leads to the 401
    // case.
    const std::string token = metadata.isEmpty()
        ? std::string()
        : BackendFixture::token(m_server->signUp("x@test.local", "secret-pass", parse(metadata.toUtf8().constData())));
    const Reply reply = complete(token);
    QCOMPARE(reply.status, status);
    // The whole object is compared, so a refusal may carry nothing beside its error.
    QCOMPARE(reply.object(), (QJsonObject {{QLatin1String("error"), error}}));
    // Counts cannot be negative, so a sum of 0 means that both tables are empty: a refused
    // completion leaves neither a school nor a person behind.
    QCOMPARE(count("SELECT count(*) FROM school") + count("SELECT count(*) FROM person"), std::int64_t(0));
}

void TestBackendRegistration::demoPrincipalSignsIn()
{
    const auto accounts = initDemo(m_server->backend());
    QVERIFY(accounts && !accounts->empty());
    // The first account in the list must be the principal; the checks below pin that order.
    const DemoAccount& principal = accounts->front();
    QCOMPARE(principal.role, std::string("principal"));
    QCOMPARE(principal.email, std::string("staff0@demo.quillora.test"));
    m_server->signIn(principal.email, principal.password);
    // The staff code is exchanged for the e-mail address without a token, since this step comes
    // before signing in.
    const Reply resolved = m_server->send("POST", "/auth/resolve-login", R"({"identifier":"DEMO1-STF-001"})");
    QCOMPARE(member(resolved.object(), "email"), QString::fromStdString(principal.email));
    QCOMPARE(count("SELECT count(*) FROM school WHERE verification_status = 'verified'"), std::int64_t(1));
    // A second call on the same server returns nothing, as the demo school is already there.
    QVERIFY(!initDemo(m_server->backend()));
}

// Every demo account signs in with what the printout gives (code, e-mail or phone, and the password) and reads
// exactly its pupils: a parent their children, a pupil their own record and marks, staff the whole school.
void TestBackendRegistration::demoAccountsReadTheirOwnRows()
{
    const auto accounts = initDemo(m_server->backend());
    QVERIFY(accounts);
    // Finds the first account with exactly this role, and with this e-mail unless it is empty.
    // When there is none it returns a blank account, which the loop catches by its empty e-mail.
    const auto account = [&](const std::string& role, const std::string& email) {
        const auto found = std::find_if(accounts->begin(), accounts->end(),
            [&](const DemoAccount& a) { return a.role == role && (email.empty() || a.email == email); });
        return found == accounts->end() ? DemoAccount {} : *found;
    };
    // An account may hold several roles separated by commas. Wrapping both sides in commas matches
    // whole names: ",vice_principal," does not contain ",principal,", so a vice principal cannot
    // stand in for the principal.
    for (const std::string& role : Policy::staffRoles()) {
        QVERIFY2(
            std::any_of(accounts->begin(), accounts->end(),
                [&](const DemoAccount& a) { return ("," + a.role + ",").find("," + role + ",") != std::string::npos; }),
            role.c_str());
    }

    struct Case {
        const char* role;
        const char* email; // empty: the first account of the role
        bool byPhone; // sign in with the phone rather than the code
        const char* kind; // the account kind the application sees
        const char* pupils; // the student codes the account reads; "*" for all of them
    };
    // clang-format off
    const Case cases[] = {
        {"parent", "parent1@demo.quillora.test", false, "parent", "S2500001,S2500002"},
        {"parent", "parent2@demo.quillora.test", true, "parent", "S2500003"},
        {"student", "s2500001@demo.quillora.test", false, "student", "S2500001"},
        {"student", "s2500003@demo.quillora.test", false, "student", "S2500003"},
        {"vice_principal", "", false, "", "*"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const DemoAccount demo = account(c.role, c.email);
        QVERIFY2(!demo.email.empty(), c.email);
        // Parents sign in by e-mail or phone, everybody else by code: the sign-in screen resolves it first.
        const std::string identifier = std::string(c.role) == "parent" && !c.byPhone ? demo.email : demo.code;
        // parent1 is looked up by e-mail. parent2 and everybody else send the account's code
        // field, which is where this test takes a parent's phone from. Either way the answer must
        // be the same account's e-mail.
        const Reply resolved = m_server->send(
            "POST", "/auth/resolve-login", text(QJsonObject {{QLatin1String("identifier"), q(identifier)}}));
        QCOMPARE(member(resolved.object(), "email"), q(demo.email));
        const QJsonObject session = m_server->signIn(demo.email, demo.password);
        const QJsonObject metadata
            = session.value(QLatin1String("user")).toObject().value(QLatin1String("user_metadata")).toObject();
        // Staff are expected to have an empty kind, which member also returns when the metadata
        // has no such key.
        QCOMPARE(member(metadata, "account_kind"), QString::fromLatin1(c.kind));
        const std::string token = BackendFixture::token(session);

        // The request names no pupil, so the narrowing comes from the token alone. Sorting by code
        // lets the joined list be compared with text such as "S2500001,S2500002".
        const Reply pupils
            = m_server->send("GET", "/rest/v1/student?select=id,student_code&order=student_code", {}, token);
        QStringList codes;
        QStringList ids;
        for (const auto& row : pupils.array()) {
            codes << member(row.toObject(), "student_code");
            ids << member(row.toObject(), "id");
        }
        if (std::string(c.pupils) == "*")
            QCOMPARE(std::int64_t(codes.size()), count("SELECT count(*) FROM student"));
        else
            QCOMPARE(codes.join(QLatin1Char(',')), QString::fromLatin1(c.pupils));

        // All the marks of those pupils, and no other pupil's.
        const Reply marks = m_server->send("GET", "/rest/v1/mark?select=student_id", {}, token);
        QSet<QString> marked;
        for (const auto& row : marks.array())
            marked.insert(member(row.toObject(), "student_id"));
        // True when every pupil with a visible mark is among the pupils just read. An empty set of
        // marks would pass too, so the parent and pupil cases also check the number of marks.
        QVERIFY(QSet<QString>(ids.begin(), ids.end()).contains(marked));
        if (std::string(c.pupils) != "*") {
            // Counts the marks these pupils really have. The commas around both texts match whole
            // codes: ",S2500001," is found in ",S2500001,S2500002,", while a shorter code that
            // merely begins the same way is not.
            const std::int64_t expected = m_server->backend().database().read([&](Connection& connection) {
                return std::get<std::int64_t>(
                    *connection.scalar("SELECT count(*) FROM mark m JOIN student s ON s.id = m.student_id "
                                       "WHERE instr(',' || ?1 || ',', ',' || s.student_code || ',') > 0",
                        {std::string(c.pupils)}));
            });
            QCOMPARE(std::int64_t(marks.array().size()), expected);
            QVERIFY(!marked.isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(TestBackendRegistration)
#include "test_backend_registration.moc"

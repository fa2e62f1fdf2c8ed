// The platform operators' service: who may decide on a school and who may delete for good, what a decision writes,
// what a deletion takes with it (on every table, in storage and among the accounts) and what it leaves to another
// school, and the review rights of operators on the REST interface.
#include "support/backend_fixture.h"

#include "catalog/catalog.h"
#include "db/database.h"
#include "server.h"
#include "settings.h"

#include <QJsonArray>
#include <QTest>

#include <filesystem>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

std::string platformJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Leaves the reason out altogether when none is given, which is a different request from one with
// a blank reason.
QJsonObject schoolBody(const char* id, const char* reason = nullptr)
{
    QJsonObject body {{QLatin1String("school_id"), QLatin1String(id)}};
    if (reason)
        body.insert(QLatin1String("reason"), QLatin1String(reason));
    return body;
}

} // namespace

// init builds a new server with the same five actors before each test and each data row, and
// cleanup drops it, so tests may delete schools freely and expect exact counts of audit rows. A
// test acts through post on the operators' routes, then looks at the result through schoolRow and
// rowsOf, which read over REST as the super admin. person fills m_tokens and m_uids; these outlive
// the server, so an entry such as "both" is good only after the running test has signed that actor
// up itself.
class TestBackendPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }

    void whoReachesTheRoutes_data();
    void whoReachesTheRoutes();
    void decisionsWriteTheSchool();
    void verifiedRecordsNeedTheirName();
    void deletingASchoolLeavesNothingOfIt();
    void otherKinds();
    void reviewRightsOnRows_data();
    void reviewRightsOnRows();

private:
    // An empty actor sends an empty token and stands for a caller who is not signed in. An actor
    // that was not signed up makes at throw std::out_of_range.
    Reply post(const std::string& path, const QJsonObject& body, const std::string& actor)
    {
        return m_server->send("POST", path, platformJson(body), actor.empty() ? std::string() : m_tokens.at(actor));
    }
    // For a school that no longer exists the array is empty, and at(0) on an empty QJsonArray
    // gives an undefined value, so the result is an empty object and not a crash.
    QJsonObject schoolRow(const std::string& id)
    {
        const Reply reply = m_server->send("GET",
            "/rest/v1/school?select=verification_status,rejection_reason,school_number,domain,verified_by&id=eq." + id,
            {}, m_tokens.at("super"));
        return reply.array().at(0).toObject();
    }
    // Answers -1 for a failed request, so that a refused read fails a comparison with 0 as well as
    // one with 1 or more. The table needs an id column, and the filter is joined to the URL as
    // written.
    int rowsOf(const std::string& table, const std::string& filter)
    {
        const Reply reply
            = m_server->send("GET", "/rest/v1/" + table + "?select=id&" + filter, {}, m_tokens.at("super"));
        if (reply.status != 200)
            return -1;
        return int(reply.array().size());
    }
    std::string person(const std::string& actor, const std::string& school, const std::string& role);

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
    std::map<std::string, std::string> m_uids;
};

// The school and role select one of three cases. With a school, the role becomes an active
// role_assignment in it; with a role alone, a platform_user row; with neither, the account has a
// person row and nothing else, which is how the parent is made. Signing up comes first because the
// person row needs the account's uid.
std::string TestBackendPlatform::person(const std::string& actor, const std::string& school, const std::string& role)
{
    const QJsonObject session = m_server->signUp(actor + "@platform.test");
    m_tokens[actor] = BackendFixture::token(session);
    m_uids[actor] = BackendFixture::uid(session);
    std::string sql = "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '" + m_uids[actor]
        + "', '" + actor + "');";
    if (!school.empty())
        sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-" + actor + "-"
            + school + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
    else if (!role.empty())
        sql += "INSERT INTO platform_user (person_id, role) VALUES ('p-" + actor + "', '" + role + "');";
    m_server->sql(sql);
    return "p-" + actor;
}

void TestBackendPlatform::init()
{
    // The mail domain is joined to the short name of S when S is verified, which is where
    // lycee.quillora.test comes from in the tests.
    m_server = std::make_unique<BackendFixture>([](Settings& settings) { settings.mailDomain = "quillora.test"; });
    // The states matter: S and O2 are pending and can be deleted without a name, while T is
    // verified and O approved, and they cannot. SA1 hangs from SC and SC from O, a chain that
    // deletions are expected to follow down.
    m_server->sql("INSERT INTO school (id, name, school_code, verification_status, short_name) VALUES "
                  "('S', 'Lycée Bilingue', 'SSSSSS', 'pending', 'lycee'), ('T', 'Other School', 'TTTTTT', "
                  "'verified', 'other');"
                  "INSERT INTO organization (id, name, status) VALUES ('O', 'Fondation', 'approved'), ('O2', "
                  "'Pending Org', 'pending');"
                  "INSERT INTO scholarship (id, organization_id, title, status) VALUES ('SC', 'O', 'Merit', 'open');"
                  "INSERT INTO scholarship_application (id, scholarship_id, status) VALUES ('SA1', 'SC', "
                  "'submitted');");
    person("super", {}, "super_admin");
    person("admin", {}, "platform_admin");
    person("monitor", {}, "monitor");
    person("principal", "S", "principal");
    person("outsider", "T", "principal");
}

void TestBackendPlatform::whoReachesTheRoutes_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    // 401 means no session and 403 a session without the right. A platform admin may verify and
    // reject but not delete, which takes a super admin. The revoke that answers 200 acts on S
    // while it is still pending, so the route is not limited to verified schools.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, int>>>> table {
        {"/schools/verify",
            {{"super", 200}, {"admin", 200}, {"monitor", 403}, {"principal", 403}, {"outsider", 403}, {"", 401}}},
        {"/schools/reject", {{"monitor", 403}, {"principal", 403}, {"admin", 200}}},
        {"/schools/revoke", {{"monitor", 403}, {"outsider", 403}, {"super", 200}}},
        {"/platform/delete",
            {{"admin", 403}, {"monitor", 403}, {"principal", 403}, {"outsider", 403}, {"", 401}, {"super", 200}}},
    };
    for (const auto& [path, actors] : table) {
        for (const auto& [actor, status] : actors)
            QTest::addRow("%s by %s", path, *actor ? actor : "nobody")
                << QString::fromLatin1(actor) << QString::fromLatin1(path) << status;
    }
}

void TestBackendPlatform::whoReachesTheRoutes()
{
    QFETCH(QString, actor);
    QFETCH(QString, path);
    QFETCH(int, status);
    const bool deleting = path == u"/platform/delete";
    // The deletion sends no confirm_name, since S is pending. The other three routes share one
    // body: reject needs its reason, and verify accepts a body that carries one.
    const QJsonObject body = deleting
        ? QJsonObject {{QLatin1String("kind"), QLatin1String("school")}, {QLatin1String("id"), QLatin1String("S")}}
        : schoolBody("S", "Papers are blurred");
    const Reply reply = post(path.toStdString(), body, actor.toStdString());
    QVERIFY2(reply.status == status, reply.body.c_str());
    if (status != 200) {
        // A refusal changes nothing.
        QCOMPARE(schoolRow("S").value(QLatin1String("verification_status")).toString(), QStringLiteral("pending"));
        QCOMPARE(rowsOf("audit_log", "entity_id=eq.S"), 0);
    }
}

void TestBackendPlatform::decisionsWriteTheSchool()
{
    // Spaces alone are no reason. This refusal names S, so if it wrote an audit row, the count at
    // the end would be 5 and not 4.
    QCOMPARE(post("/schools/reject", schoolBody("S", "   "), "admin").status, 400);
    QCOMPARE(post("/schools/verify", schoolBody("nowhere"), "admin").status, 404);

    // The reason is stored without the spaces around it.
    QCOMPARE(post("/schools/reject", schoolBody("S", "  Licence missing "), "admin").status, 200);
    QJsonObject row = schoolRow("S");
    QCOMPARE(row.value(QLatin1String("verification_status")).toString(), QStringLiteral("rejected"));
    QCOMPARE(row.value(QLatin1String("rejection_reason")).toString(), QStringLiteral("Licence missing"));

    QCOMPARE(post("/schools/verify", schoolBody("S"), "admin").status, 200);
    row = schoolRow("S");
    QCOMPARE(row.value(QLatin1String("verification_status")).toString(), QStringLiteral("verified"));
    // An absent key would be undefined, for which isNull is false, so the column must be in the
    // reply with its value cleared.
    QVERIFY(row.value(QLatin1String("rejection_reason")).isNull());
    QCOMPARE(row.value(QLatin1String("school_number")).toString(), QStringLiteral("000001"));
    QCOMPARE(row.value(QLatin1String("domain")).toString(), QStringLiteral("lycee.quillora.test"));
    QCOMPARE(row.value(QLatin1String("verified_by")).toString(), QStringLiteral("p-admin"));
    // The school's principal reads the decision on their own rows.
    const Reply own
        = m_server->send("GET", "/rest/v1/school?select=verification_status&id=eq.S", {}, m_tokens.at("principal"));
    QCOMPARE(own.array().at(0).toObject().value(QLatin1String("verification_status")).toString(),
        QStringLiteral("verified"));

    // Revoking sets unverified, not pending or rejected, and leaves the number and domain on the
    // school. The later verification therefore finds 000001 in place and does not hand out
    // another.
    QCOMPARE(post("/schools/revoke", schoolBody("S", "Fraud report"), "super").status, 200);
    row = schoolRow("S");
    QCOMPARE(row.value(QLatin1String("verification_status")).toString(), QStringLiteral("unverified"));
    QCOMPARE(row.value(QLatin1String("school_number")).toString(), QStringLiteral("000001"));
    QCOMPARE(row.value(QLatin1String("domain")).toString(), QStringLiteral("lycee.quillora.test"));
    // Verified again, it keeps its number.
    QCOMPARE(post("/schools/verify", schoolBody("S"), "super").status, 200);
    QCOMPARE(schoolRow("S").value(QLatin1String("school_number")).toString(), QStringLiteral("000001"));

    // One row for each of reject, verify, revoke and verify; the 400 and the 404 at the start add
    // none.
    QCOMPARE(rowsOf("audit_log", "entity_id=eq.S"), 4);
    QCOMPARE(rowsOf("school_verification_event", "school_id=eq.S"), 4);
    // audit_log names its actor by the uid of the account, whereas verified_by on the school holds
    // the person id.
    QCOMPARE(rowsOf("audit_log", "action=eq.school.revoke&actor_auth_uid=eq." + m_uids.at("super")), 1);
}

void TestBackendPlatform::verifiedRecordsNeedTheirName()
{
    // nullopt leaves confirm_name out, whereas QString() sends it as an empty string. Both must be
    // refused for a verified record.
    const auto deleting = [](const char* kind, const char* id, std::optional<QString> name) {
        QJsonObject body {{QLatin1String("kind"), QLatin1String(kind)}, {QLatin1String("id"), QLatin1String(id)}};
        if (name)
            body.insert(QLatin1String("confirm_name"), *name);
        return body;
    };
    const std::vector<std::tuple<const char*, const char*, const char*>> verified {
        {"school", "T", "Other School"}, {"organization", "O", "Fondation"}};
    // The three refusals come before the accepted deletion; had one of them deleted the record,
    // the request after it would get 404 instead of 409.
    for (const auto& [kind, id, name] : verified) {
        QCOMPARE(post("/platform/delete", deleting(kind, id, std::nullopt), "super").status, 409);
        // For T this differs from the stored name in case alone, so the comparison is
        // case-sensitive. For O it is simply a wrong name.
        QCOMPARE(post("/platform/delete", deleting(kind, id, QStringLiteral("other school")), "super").status, 409);
        QCOMPARE(post("/platform/delete", deleting(kind, id, QString()), "super").status, 409);
        // Spaces around the name are ignored: "  Fondation " confirms Fondation.
        QCOMPARE(post("/platform/delete",
                     deleting(kind, id, QStringLiteral("  ") + QLatin1String(name) + QStringLiteral(" ")), "super")
                     .status,
            200);
    }
    // T is gone by now, so the wrong name no longer gives 409: a missing record is reported as
    // missing.
    QCOMPARE(post("/platform/delete", deleting("school", "T", QStringLiteral("x")), "super").status, 404);
    QCOMPARE(post("/platform/delete", deleting("planet", "T", std::nullopt), "super").status, 400);
    // An unverified record needs no name.
    QCOMPARE(post("/platform/delete", deleting("organization", "O2", std::nullopt), "super").status, 200);
    QCOMPARE(rowsOf("organization", "id=in.(O,O2)"), 0);
    QCOMPARE(rowsOf("scholarship", "id=eq.SC"), 0);
    QCOMPARE(rowsOf("scholarship_application", "id=eq.SA1"), 0);
    // These are T, O and O2. Neither the refusals nor the scholarship that went with O add a row
    // of this action.
    QCOMPARE(rowsOf("audit_log", "action=eq.platform.delete"), 3);
}

// Every table with a school column holds a row of each school; deleting one school leaves none of its rows, its
// files or the accounts of people who belonged to it alone, and every row of the other.
void TestBackendPlatform::deletingASchoolLeavesNothingOfIt()
{
    // The list of tables comes from the catalog, so a table that gains a school_id is tested
    // without a change here.
    const Catalog& catalog = m_server->backend().catalog();
    std::vector<std::string> schoolTables;
    m_server->backend().database().write([&](Connection& connection) {
        for (const TableDef& table : catalog.tables()) {
            if (!table.column("school_id"))
                continue;
            // Ids are made from the table name and the school, such as fee_structure-S or
            // student-S, and the statements below count on that form. SQL cannot bind a table name
            // as a parameter, so it is joined into the text, while the values are bound.
            for (const char* school : {"S", "T"})
                connection.prepare("INSERT INTO " + table.name + " (id, school_id) VALUES (?1, ?2)")
                    .bindAll({table.name + "-" + school, std::string(school)})
                    .run();
            schoolTables.push_back(table.name);
        }
        // Rows with no school of their own hang from the school's rows.
        connection.exec("INSERT INTO fee_target (id, fee_structure_id) VALUES ('ft-S', 'fee_structure-S'), ('ft-T', "
                        "'fee_structure-T')");
    });
    // Without this, a catalog that yielded few tables or none would let the loop after the
    // deletion pass on next to nothing.
    QVERIFY(schoolTables.size() > 40);
    // A teacher of both schools, a pupil with an account, a parent of the school alone.
    person("both", "S", "teacher");
    m_server->sql("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-both-T', 'T', "
                  "'p-both', 'teacher', 1);");
    // The pupil gets no person row: the account is tied to the school through
    // student.auth_user_id. The parent, who has no role, is tied to it through guardian_link. The
    // deletion has to find both accounts by these different ways.
    const QJsonObject pupil = m_server->signUp("pupil@platform.test");
    m_server->sql("UPDATE student SET auth_user_id = '" + BackendFixture::uid(pupil) + "' WHERE id = 'student-S';");
    person("parent", {}, {});
    m_server->sql("UPDATE guardian_link SET guardian_person_id = 'p-parent' WHERE id = 'guardian_link-S';");
    const httplib::Headers pdf {{"Content-Type", "application/pdf"}};
    for (const std::string who : {"principal", "outsider"}) {
        // The first folder in the bucket is the school's id, and each principal uploads into their
        // own.
        const std::string school = who == "principal" ? "S" : "T";
        QCOMPARE(m_server
                     ->send("POST", "/storage/v1/object/school-documents/" + school + "/papers/licence.pdf", "%PDF",
                         m_tokens.at(who), pdf)
                     .status,
            200);
    }
    const std::filesystem::path storage = m_server->backend().settings().dataDir / "storage" / "school-documents";
    // Checked before the deletion, so that the file's absence afterwards means something.
    QVERIFY(std::filesystem::exists(storage / "S/papers/licence.pdf"));

    const Reply deleted = post("/platform/delete",
        {{QLatin1String("kind"), QLatin1String("school")}, {QLatin1String("id"), QLatin1String("S")}}, "super");
    QVERIFY2(deleted.status == 200, deleted.body.c_str());

    QCOMPARE(rowsOf("school", "id=eq.S"), 0);
    QCOMPARE(rowsOf("school", "id=eq.T"), 1);
    for (const std::string& table : schoolTables) {
        // The operator's own audit row of the deletion names no school.
        QVERIFY2(rowsOf(table, "school_id=eq.S") == 0, table.c_str());
        // At least one and not exactly one, as some tables hold more rows of T: role_assignment
        // has the outsider's and the shared teacher's beside the one made by the loop.
        QVERIFY2(rowsOf(table, "school_id=eq.T") >= 1, table.c_str());
    }
    QCOMPARE(rowsOf("fee_target", "id=eq.ft-S"), 0);
    QCOMPARE(rowsOf("fee_target", "id=eq.ft-T"), 1);
    QVERIFY(!std::filesystem::exists(storage / "S/papers/licence.pdf"));
    QVERIFY(std::filesystem::exists(storage / "T/papers/licence.pdf"));
    QCOMPARE(m_server
                 ->send("GET", "/storage/v1/object/authenticated/school-documents/T/papers/licence.pdf", {},
                     m_tokens.at("outsider"))
                 .status,
        200);

    // People of the school alone lose their record and their account; the teacher of both keeps theirs.
    QCOMPARE(rowsOf("person", "id=in.(p-principal,p-parent)"), 0);
    QCOMPARE(rowsOf("person", "id=eq.p-both"), 1);
    QCOMPARE(rowsOf("role_assignment", "person_id=eq.p-both"), 1);
    // A password sign-in that answers 400 shows that the account itself is gone, not just the rows
    // that pointed to it.
    for (const std::string who : {"principal@platform.test", "parent@platform.test", "pupil@platform.test"})
        QCOMPARE(m_server
                     ->send("POST", "/auth/v1/token?grant_type=password",
                         platformJson({{QLatin1String("email"), QString::fromStdString(who)},
                             {QLatin1String("password"), QLatin1String("secret-pass")}}))
                     .status,
            400);
    QVERIFY(!m_server->signIn("both@platform.test").isEmpty());
    QVERIFY(!m_server->signIn("outsider@platform.test").isEmpty());
}

void TestBackendPlatform::otherKinds()
{
    person("both", "S", "teacher");
    m_server->sql("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-both-T', 'T', "
                  "'p-both', 'teacher', 1);");
    const auto deleting = [this](const char* kind, const std::string& id) {
        return post("/platform/delete",
            {{QLatin1String("kind"), QLatin1String(kind)}, {QLatin1String("id"), QString::fromStdString(id)}}, "super");
    };
    // Deleting the person takes their roles in both schools, whereas deleting S leaves the role in
    // T.
    QCOMPARE(deleting("person", "p-both").status, 200);
    QCOMPARE(rowsOf("role_assignment", "person_id=eq.p-both"), 0);
    QCOMPARE(m_server
                 ->send("POST", "/auth/v1/token?grant_type=password",
                     platformJson({{QLatin1String("email"), QLatin1String("both@platform.test")},
                         {QLatin1String("password"), QLatin1String("secret-pass")}}))
                 .status,
        400);
    // An operator is not deleted as a person.
    QCOMPARE(deleting("person", "p-admin").status, 409);
    QCOMPARE(deleting("scholarship", "SC").status, 200);
    QCOMPARE(rowsOf("scholarship_application", "scholarship_id=eq.SC"), 0);
    // The deletion goes down to the applications and not up to the organisation that owned the
    // scholarship.
    QCOMPARE(rowsOf("organization", "id=eq.O"), 1);
}

void TestBackendPlatform::reviewRightsOnRows_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("changes");
    // The review body writes the status and its time, the profile body the name. On the same row
    // O2 an admin may send the first and not the second, so the right depends on the columns
    // written.
    const QString review = QStringLiteral(R"({"status":"approved","reviewed_at":"2026-01-02T10:00:00"})");
    const QString profile = QStringLiteral(R"({"name":"Renamed"})");
    QTest::newRow("admin reviews an organisation") << "admin"
                                                   << "PATCH"
                                                   << "organization?id=eq.O2" << review << true;
    QTest::newRow("admin edits no organisation") << "admin"
                                                 << "PATCH"
                                                 << "organization?id=eq.O2" << profile << false;
    QTest::newRow("super edits an organisation") << "super"
                                                 << "PATCH"
                                                 << "organization?id=eq.O2" << profile << true;
    QTest::newRow("monitor reviews nothing") << "monitor"
                                             << "PATCH"
                                             << "organization?id=eq.O2" << review << false;
    QTest::newRow("admin edits no school") << "admin"
                                           << "PATCH"
                                           << "school?id=eq.T" << QStringLiteral(R"({"city":"Buea"})") << false;
    QTest::newRow("super edits a school") << "super"
                                          << "PATCH"
                                          << "school?id=eq.T" << QStringLiteral(R"({"city":"Buea"})") << true;
    QTest::newRow("monitor edits no school") << "monitor"
                                             << "PATCH"
                                             << "school?id=eq.T" << QStringLiteral(R"({"city":"Buea"})") << false;
    QTest::newRow("admin deletes no row") << "admin"
                                          << "DELETE"
                                          << "scholarship?id=eq.SC" << QString() << false;
    QTest::newRow("monitor deletes no row") << "monitor"
                                            << "DELETE"
                                            << "scholarship?id=eq.SC" << QString() << false;
    QTest::newRow("another school reads no organisation's review") << "outsider"
                                                                   << "PATCH"
                                                                   << "organization?id=eq.O2" << review << false;
}

void TestBackendPlatform::reviewRightsOnRows()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(bool, changes);
    // Asks for the changed rows back. A write that the caller's rights reduce to no rows can
    // answer with success and an empty array, so the status alone would not tell it from a real
    // change.
    const httplib::Headers back {{"Prefer", "return=representation"}, {"Content-Type", "application/json"}};
    const Reply reply = m_server->send(method.toStdString(), "/rest/v1/" + path.toStdString(), body.toStdString(),
        m_tokens.at(actor.toStdString()), back);
    const bool changed = reply.status < 300 && reply.array().size() == 1;
    QVERIFY2(changed == changes, reply.body.c_str());
}

QTEST_GUILESS_MAIN(TestBackendPlatform)
#include "test_backend_platform.moc"

// The access rules as callers of different kinds meet them: staff of one school, a parent, platform operators
// and anonymous callers. Reads outside the rules are filtered out; writes outside them are refused with 42501.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend::testing;

// The tests talk to one server over HTTP, each request carrying the token of a named actor, and
// compare status, error code and returned rows. Qt Test calls the slots in the order they are
// declared and nothing resets the data between them, so what one test or table row writes is still
// there for the next. A new test that changes shared rows has to fit what later ones expect.
class TestBackendPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void access_data();
    void access();
    void storageFollowsTheSchool();
    void signaturesAreTheirSignersOwn();
    void consentRowsAreTheUsersOwn();
    void staffCannotTieRecordsToTheirAccount();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::map<QString, std::string> m_tokens; // actor → access token ("anon" has none)
    // actor → the account id given at sign-up, which the person rows hold in auth_user_id. "anon"
    // has no entry, so at("anon") would throw here.
    std::map<QString, std::string> m_uids;
};

// Accounts are signed up first because the person rows need their ids; the schools and what
// belongs to them follow in a single batch of SQL.
void TestBackendPolicy::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    for (const char* actor : {"teacher", "parent", "operator", "monitor", "principal"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@test.local");
        m_tokens[QString::fromLatin1(actor)] = BackendFixture::token(session);
        m_uids[QString::fromLatin1(actor)] = BackendFixture::uid(session);
        // The id is "p-" plus the actor and full_name is the bare actor. Later checks rely on
        // both: the signature profile builds person_id the same way, and the table expects
        // "teacher" as the unchanged name.
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // An empty token, not a missing entry: the tests look tokens up with at(), which throws for an
    // unknown key.
    m_tokens[QStringLiteral("anon")] = {};
    // School A has the teacher, the parent, the principal and pupils a1 and a2; school B has pupil
    // b1 with mark mb1. The parent is guardian of a1 alone, which makes a2 another family's child.
    // The teacher's role in B (r3) has is_active 0, so a rule that overlooked the flag would let
    // B's rows through. Operator and monitor have no school role, just a platform_user row.
    m_server->sql(people
        + "INSERT INTO platform_user (person_id, role) VALUES ('p-operator', 'super_admin'),"
          " ('p-monitor', 'monitor');"
          "INSERT INTO school (id, name) VALUES ('SA', 'School A'), ('SB', 'School B');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'p-teacher', 'teacher', 1), ('r2', 'SA', 'p-parent', 'parent', 1),"
          " ('r3', 'SB', 'p-teacher', 'teacher', 0), ('r4', 'SA', 'p-principal', 'principal', 1);"
          "INSERT INTO student (id, school_id, first_name) VALUES ('a1', 'SA', 'Ada'), ('a2', 'SA', 'Ben'),"
          " ('b1', 'SB', 'Cy');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'SA', 'p-parent', 'a1');"
          "INSERT INTO mark (id, school_id, student_id, score) VALUES ('ma1', 'SA', 'a1', 12),"
          " ('ma2', 'SA', 'a2', 9), ('mb1', 'SB', 'b1', 14);"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('ca', 'SA', '1A'), ('cb', 'SB', '1B');"
          "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('se', 'SA', 'p-teacher');"
          "INSERT INTO subject (id, school_id, name) VALUES ('suba', 'SA', 'Maths');"
          "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('tsa', 'SA', 'p-teacher', "
          "'suba');"
          "INSERT INTO subject_offering (id, school_id, subject_id, teacher_person_id) VALUES ('oa', 'SA', 'suba', "
          "'p-teacher');"
          "INSERT INTO assessment (id, school_id, subject_offering_id, kind) VALUES ('aa', 'SA', 'oa', 'test');");
}

// The rows build on each other and must keep their order. The teacher's insert of mark my is why
// the parent then reads "ma1,my"; the teacher lists roles r1 to r4 before the principal grants rx,
// and the later withdrawal needs that rx. Run by itself, such a row can fail. In the role list, r3
// is a row of school B but the teacher's own membership.
void TestBackendPolicy::access_data()
{

    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    // A PATCH or DELETE that matches no visible row answers 204, just as one that changed
    // something does. Where the difference matters, a later read by the operator shows the stored
    // value, such as 14 for mb1 or "Ada" for a1.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // for reads: the selected column's values, in order

    const char* const markB = R"({"id":"mx","school_id":"SB","student_id":"b1","score":1})";
    // Sent by the teacher, who stores it (201), and later by the parent, who gets 403 although the
    // id is taken by then. Its assessment aa belongs to offering oa, which names p-teacher as its
    // teacher.
    const char* const markA = R"({"id":"my","school_id":"SA","assessment_id":"aa","student_id":"a1","score":1})";
    // The teacher's refused attempt comes before the principal's grant, so the id rx must still be
    // free when the principal uses it and gets 201.
    const char* const grantA
        = R"({"id":"rx","school_id":"SA","person_id":"p-teacher","role":"class_master","is_active":true})";
    const char* const grantB = R"({"id":"ry","school_id":"SB","person_id":"p-teacher","role":"hod","is_active":true})";
    // The loop after the table streams these fields in the order the columns were added, and the
    // two must stay in step. Qt Test checks the type of each value but could not notice two
    // swapped text columns.
    struct Case {
        const char* name;
        const char* actor;
        const char* method;
        const char* path;
        const char* body;
        // A refused write is 403 for a signed-in caller and 401 for one without a token. Reads
        // expect 200 throughout, since a forbidden row is left out, not reported.
        int status;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"teacher reads own school's marks", "teacher", "GET", "mark?select=id&order=id", "", 200, "ma1,ma2"},
        {"teacher cannot read B by id", "teacher", "GET", "mark?select=id&id=eq.mb1", "", 200, ""},
        {"inactive role gives nothing", "teacher", "GET", "student?select=id&school_id=eq.SB", "", 200, ""},
        {"teacher inserts into B", "teacher", "POST", "mark", markB, 403, ""},
        {"teacher updates B: B's rows are not there to match", "teacher", "PATCH", "mark?id=eq.mb1", R"({"score":0})", 204, ""},
        {"teacher moves a row to B", "teacher", "PATCH", "mark?id=eq.ma2", R"({"school_id":"SB"})", 403, ""},
        {"teacher deletes in B: nothing to match", "teacher", "DELETE", "mark?id=eq.mb1", "", 204, ""},
        // Refused as a plain insert of a taken id is, and B's row is left alone (below).
        {"teacher upserts over B's row: answered as a new id", "teacher", "POST", "mark", R"({"id":"mb1","school_id":"SA","assessment_id":"aa","student_id":"a1","score":1})", 201, ""},
        {"teacher writes in A", "teacher", "POST", "mark", markA, 201, ""},
        {"B unchanged", "operator", "GET", "mark?select=score&id=eq.mb1", "", 200, "14"},
        {"parent reads the child's marks", "parent", "GET", "mark?select=id&order=id", "", 200, "ma1,my"},
        {"parent reads the child only", "parent", "GET", "student?select=id", "", 200, "a1"},
        {"parent reads the school's classes", "parent", "GET", "sub_class?select=id", "", 200, "ca"},
        {"parent does not read staff rows", "parent", "GET", "staff_employment?select=id", "", 200, ""},
        {"parent cannot write marks", "parent", "POST", "mark", markA, 403, ""},
        {"own person row only", "parent", "GET", "person?select=id", "", 200, "p-parent"},
        {"own person row is writable", "parent", "PATCH", "person?id=eq.p-parent", R"({"full_name":"Parent"})", 204, ""},
        {"another person is not there to match", "parent", "PATCH", "person?id=eq.p-teacher", R"({"full_name":"X"})", 204, ""},
        {"the other person is unchanged", "operator", "GET", "person?select=full_name&id=eq.p-teacher", "", 200, "teacher"},
        {"own memberships", "parent", "GET", "role_assignment?select=role", "", 200, "parent"},
        {"staff see the school's roles", "teacher", "GET", "role_assignment?select=id&order=id", "", 200, "r1,r2,r3,r4"},
        {"a teacher grants no role", "teacher", "POST", "role_assignment", grantA, 403, ""},
        {"a teacher withdraws no role", "teacher", "PATCH", "role_assignment?id=eq.r2", R"({"is_active":false})", 403, ""},
        {"a teacher promotes nobody", "teacher", "PATCH", "role_assignment?id=eq.r1", R"({"role":"principal"})", 403, ""},
        {"the principal grants a role", "principal", "POST", "role_assignment", grantA, 201, ""},
        {"not in another school", "principal", "POST", "role_assignment", grantB, 403, ""},
        {"a school submits itself for review", "principal", "PATCH", "school?id=eq.SA", R"({"verification_status":"pending"})", 204, ""},
        {"but does not verify itself", "principal", "PATCH", "school?id=eq.SA", R"({"verification_status":"verified"})", 403, ""},
        {"nor clears its status, which would read as verified", "principal", "PATCH", "school?id=eq.SA", R"({"verification_status":null})", 403, ""},
        {"nor takes a school number", "principal", "PATCH", "school?id=eq.SA", R"({"school_number":"001"})", 403, ""},
        {"nor creates a verified school", "principal", "POST", "school", R"({"id":"SX","name":"X","verification_status":"verified"})", 403, ""},
        {"an operator verifies it", "operator", "PATCH", "school?id=eq.SA", R"({"verification_status":"verified"})", 204, ""},
        {"the school is verified", "principal", "GET", "school?select=verification_status&id=eq.SA", "", 200, "verified"},
        {"a teacher does not set the school's document language", "teacher", "PATCH", "school?id=eq.SA", R"({"default_language":"fr"})", 403, ""},
        {"the principal does", "principal", "PATCH", "school?id=eq.SA", R"({"default_language":"fr"})", 204, ""},
        {"the school issues French documents", "teacher", "GET", "school?select=default_language&id=eq.SA", "", 200, "fr"},
        {"a teacher updates nothing of the school row, not even the language it has", "teacher", "PATCH", "school?id=eq.SA", R"({"default_language":"fr","name":"School A"})", 403, ""},
        {"but not a return to English", "teacher", "PATCH", "school?id=eq.SA", R"({"default_language":"en"})", 403, ""},
        {"the language stays French", "operator", "GET", "school?select=default_language&id=eq.SA", "", 200, "fr"},
        {"the principal withdraws a role", "principal", "PATCH", "role_assignment?id=eq.rx", R"({"is_active":false})", 204, ""},
        {"operator reads both schools", "operator", "GET", "student?select=id&order=id", "", 200, "a1,a2,b1"},
        {"operator reads its platform role", "operator", "GET", "platform_user?select=role&order=role", "", 200, "monitor,super_admin"},
        {"monitor reads both schools", "monitor", "GET", "mark?select=id&school_id=eq.SB", "", 200, "mb1"},
        {"monitor changes nothing", "monitor", "PATCH", "student?id=eq.b1", R"({"first_name":"Z"})", 403, ""},
        {"others read their own platform row only", "teacher", "GET", "platform_user?select=role", "", 200, ""},
        {"anonymous error report", "anon", "POST", "client_error_log", R"({"kind":"app_error","message":"boom","platform":"windows"})", 201, ""},
        {"anonymous reads nothing", "anon", "GET", "client_error_log?select=id", "", 200, ""},
        {"the report arrived", "operator", "GET", "client_error_log?select=message", "", 200, "boom"},
        {"anonymous reads no pupils", "anon", "GET", "student?select=id", "", 200, ""},
        {"anonymous writes nothing else", "anon", "POST", "audit_log", R"({"action":"x"})", 401, ""},
        {"anonymous patches match nothing", "anon", "PATCH", "student?id=eq.a1", R"({"first_name":"Z"})", 204, ""},
        {"the pupil is unchanged", "operator", "GET", "student?select=first_name&id=eq.a1", "", 200, "Ada"},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.actor) << QString::fromLatin1(c.method)
                              << QString::fromLatin1(c.path) << QString::fromLatin1(c.body) << c.status
                              << QString::fromLatin1(c.expected);
}

void TestBackendPolicy::access()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Inserts come as the upload of local writes sends them: upserts by id.
    const Reply reply = m_server->send(method.toStdString(), "/rest/v1/" + path.toStdString(), body.toStdString(),
        m_tokens.at(actor), {{"Prefer", "resolution=merge-duplicates"}});
    // Checked first, because a mismatch leaves the function before an error object is read as
    // rows. With the Prefer header a POST on a taken id is an update, which is what the mb1 row
    // probes: the answer must be 201 as for a new id, while B's score stays 14.
    QCOMPARE(reply.status, status);
    // A 401 or 403 can have other causes, such as a bad token; the code ties the refusal to the
    // access rules.
    if (status == 401 || status == 403) {
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("42501"));
        return;
    }
    // A successful write is judged by its status here; its effect shows in the reads that follow
    // in the table.
    if (method != QLatin1String("GET"))
        return;
    QStringList values;
    for (const auto& row : reply.array()) {
        // Takes the first value of the object, so a path must select exactly one column.
        // QJsonObject sorts its keys by name, so with two columns the select order would not
        // decide which one is read.
        const QJsonValue value = row.toObject().begin().value();
        // Brings numbers and texts to one form: a score of 14 becomes "14". For null or a boolean
        // toString() gives an empty string, so such columns cannot be told apart this way.
        values << (value.isDouble() ? QString::number(value.toDouble()) : value.toString());
    }
    // The order of rows counts, which is why the reads that expect several values carry order= in
    // their path.
    QCOMPARE(values.join(QLatin1Char(',')), expected);
}

// Object paths are school, pupil, file: SA/a1/t1-term.pdf is a card of pupil a1 in school A. The
// principal's two uploads are the objects read further down, and the parent's access is tried
// before and after the report_card rows exist.
void TestBackendPolicy::storageFollowsTheSchool()
{
    const auto upload = [&](const QString& actor, const std::string& path) {
        return m_server->send("POST", "/storage/v1/object/report-cards/" + path, "%PDF-1.4", m_tokens.at(actor),
            {{"Content-Type", "application/pdf"}});
    };
    // Refused uploads are judged by the statusCode in the JSON body, which is text, hence "403" as
    // a string. The HTTP status can differ from it, so the two are not interchangeable.
    const auto statusOf
        = [](const Reply& reply) { return reply.object().value(QLatin1String("statusCode")).toString(); };
    const auto read = [&](const QString& actor, const std::string& path) {
        return m_server->send("GET", "/storage/v1/object/report-cards/" + path, {}, m_tokens.at(actor));
    };
    // The school's leaders store the cards; a teacher, a parent and another school's leaders do not.
    QCOMPARE(statusOf(upload(QStringLiteral("teacher"), "SA/a1/t1-term.pdf")), QStringLiteral("403"));
    QCOMPARE(upload(QStringLiteral("principal"), "SA/a1/t1-term.pdf").status, 200);
    // Stored so that the parent's last read asks for an object that exists; otherwise it could
    // fail merely because nothing is there.
    QCOMPARE(upload(QStringLiteral("principal"), "SA/a2/t1-term.pdf").status, 200);
    QCOMPARE(statusOf(upload(QStringLiteral("principal"), "SB/b1/t1-term.pdf")), QStringLiteral("403"));
    QCOMPARE(statusOf(upload(QStringLiteral("parent"), "SA/a1/t2-term.pdf")), QStringLiteral("403"));
    // Staff read them; a family reads its own child's card once it is released, never another family's.
    QCOMPARE(read(QStringLiteral("teacher"), "SA/a1/t1-term.pdf").body, std::string("%PDF-1.4"));
    // The card is stored and the guardian link is in place, but no report_card row names it yet,
    // so the link alone must not open it.
    QVERIFY(read(QStringLiteral("parent"), "SA/a1/t1-term.pdf").status != 200);
    // Both cards are released together, each pdf_path equal to its object's path. What sets them
    // apart for the parent is guardian_link, which names a1 and not a2.
    m_server->sql("INSERT INTO report_card (id, school_id, student_id, term_id, status, pdf_path) VALUES "
                  "('rca1', 'SA', 'a1', 't1', 'released', 'SA/a1/t1-term.pdf'),"
                  " ('rca2', 'SA', 'a2', 't1', 'released', 'SA/a2/t1-term.pdf');");
    QCOMPARE(read(QStringLiteral("parent"), "SA/a1/t1-term.pdf").body, std::string("%PDF-1.4"));
    QVERIFY(read(QStringLiteral("parent"), "SA/a2/t1-term.pdf").status != 200);
    // The object the parent has just read, now asked for without a token.
    QCOMPARE(m_server->send("GET", "/storage/v1/object/report-cards/SA/a1/t1-term.pdf", {}, {}).status, 400);
}

void TestBackendPolicy::signaturesAreTheirSignersOwn()
{
    // Gives one string for either outcome: "200" from the HTTP status, otherwise the statusCode of
    // the JSON body. The body cannot serve for both, as a successful read returns the picture.
    const auto send = [&](const char* method, const QString& actor, const std::string& path) {
        const Reply reply = m_server->send(method, "/storage/v1/object/signatures/" + path,
            std::string(method) == "POST" ? "\x89PNG" : "", m_tokens.at(actor), {{"Content-Type", "image/png"}});
        return reply.status == 200 ? QStringLiteral("200")
                                   : reply.object().value(QLatin1String("statusCode")).toString();
    };
    // The signer stores pictures in their own folder of a school where they are staff, nowhere else.
    QCOMPARE(send("POST", QStringLiteral("principal"), "SA/p-principal/signature-1.png"), QStringLiteral("200"));
    // Each of these three refusals breaks one condition. The teacher is staff of SA, but the
    // folder is the principal's; the principal uses their own folder name, but has no role in SB;
    // the parent uses their own folder in SA, but is not staff.
    QCOMPARE(send("POST", QStringLiteral("teacher"), "SA/p-principal/signature-2.png"), QStringLiteral("403"));
    QCOMPARE(send("POST", QStringLiteral("principal"), "SB/p-principal/signature-1.png"), QStringLiteral("403"));
    QCOMPARE(send("POST", QStringLiteral("parent"), "SA/p-parent/signature-1.png"), QStringLiteral("403"));
    // The school's staff read them; a family does not, nor another school; only the signer removes them.
    QCOMPARE(send("GET", QStringLiteral("teacher"), "SA/p-principal/signature-1.png"), QStringLiteral("200"));
    QVERIFY(send("GET", QStringLiteral("parent"), "SA/p-principal/signature-1.png") != QStringLiteral("200"));
    // The read that follows proves the picture is still there, whatever form the refusal took.
    QVERIFY(send("DELETE", QStringLiteral("teacher"), "SA/p-principal/signature-1.png") != QStringLiteral("200"));
    QCOMPARE(send("GET", QStringLiteral("teacher"), "SA/p-principal/signature-1.png"), QStringLiteral("200"));

    // A profile names pictures of its own signer's folder in its own school only.
    const auto profile = [&](const QString& actor, const std::string& school, const std::string& path) {
        // The actor supplies both the token and person_id, so callers write under their own name
        // and just school and path vary. With on_conflict on school and person, the principal's
        // later attempts for SA aim at the row the first call stored.
        return m_server->send("POST", "/rest/v1/signature_profile?on_conflict=school_id,person_id",
            R"({"school_id":")" + school + R"(","person_id":"p-)" + actor.toStdString()
                + R"(","full_name":"X","signature_path":")" + path + R"("})",
            m_tokens.at(actor), {{"Prefer", "resolution=merge-duplicates"}, {"Content-Type", "application/json"}});
    };
    QVERIFY(profile(QStringLiteral("principal"), "SA", "SA/p-principal/signature-1.png").status < 300);
    QVERIFY(profile(QStringLiteral("teacher"), "SA", "SA/p-principal/signature-1.png").status >= 400);
    QVERIFY(profile(QStringLiteral("principal"), "SA", "SB/p-principal/signature-1.png").status >= 400);
    // The path starts with the signer's own folder, but ".." leads out of it, to
    // SA/p-teacher/x.png. A plain comparison of the prefix would let it pass.
    QVERIFY(profile(QStringLiteral("principal"), "SA", "SA/p-principal/../p-teacher/x.png").status >= 400);
    // School and path agree this time; what the principal lacks is a role in SB.
    QVERIFY(profile(QStringLiteral("principal"), "SB", "SB/p-principal/signature-1.png").status >= 400);
}

void TestBackendPolicy::consentRowsAreTheUsersOwn()
{
    // The actor gives the token and the owner the account in the row; keeping them apart lets the
    // test send a row in someone else's name.
    const auto consent = [&](const QString& actor, const std::string& owner, const char* document) {
        const QJsonArray rows {QJsonObject {{QLatin1String("auth_user_id"), QString::fromStdString(owner)},
            {QLatin1String("document"), QLatin1String(document)}, {QLatin1String("version"), QLatin1String("1.0")},
            {QLatin1String("platform"), QLatin1String("Desktop")}}};
        // User, document and version together identify an acceptance. The same three again update
        // the row (200), while another document makes a new one (201).
        return m_server->send("POST", "/rest/v1/legal_consent?on_conflict=auth_user_id,document,version", text(rows),
            m_tokens.at(actor), {{"Prefer", "resolution=merge-duplicates"}});
    };
    const QString parent = QStringLiteral("parent");
    QCOMPARE(consent(parent, m_uids.at(parent), "privacy").status, 201);
    QCOMPARE(consent(parent, m_uids.at(parent), "privacy").status, 200); // the second acceptance updates the row
    QCOMPARE(consent(parent, m_uids.at(parent), "terms").status, 201);
    // The parent's token with the teacher's account id; document and version match a row the
    // parent could store, so the owner is the one difference.
    const Reply forged = consent(parent, m_uids.at(QStringLiteral("teacher")), "privacy");
    QCOMPARE(forged.status, 403);
    QCOMPARE(forged.object().value(QLatin1String("code")).toString(), QStringLiteral("42501"));

    const auto documents = [&](const QString& actor) {
        QStringList out;
        for (const auto& row :
            m_server->send("GET", "/rest/v1/legal_consent?select=document&order=document", {}, m_tokens.at(actor))
                .array())
            out << row.toObject().value(QLatin1String("document")).toString();
        return out.join(QLatin1Char(','));
    };
    // Two entries after three accepted requests: repeating "privacy" added no second row.
    QCOMPARE(documents(parent), QStringLiteral("privacy,terms"));
    // Empty shows two things: the parent's rows are hidden from the teacher, and the forged row
    // was not stored under the teacher's account.
    QCOMPARE(documents(QStringLiteral("teacher")), QString());
}

// Staff may edit the records of the school's people, but not which account a record signs in as: tying the
// principal's record to a teacher's account would hand the teacher the principal's roles.
void TestBackendPolicy::staffCannotTieRecordsToTheirAccount()
{
    const std::string teacher = m_tokens.at(QStringLiteral("teacher"));
    const std::string own = R"({"auth_user_id":")" + m_uids.at(QStringLiteral("teacher")) + R"("})";
    // Asks for the status and the code together, so a request that fails for another reason, such
    // as a malformed body, does not count as refused.
    const auto refused = [](const Reply& reply) {
        return reply.status == 403 && reply.object().value(QLatin1String("code")).toString() == u"42501";
    };
    QVERIFY(refused(m_server->send("PATCH", "/rest/v1/person?id=eq.p-principal", own, teacher)));
    // Cutting the principal's record loose from its account is refused as well, not just pointing
    // it at another one.
    QVERIFY(refused(m_server->send("PATCH", "/rest/v1/person?id=eq.p-principal", R"({"auth_user_id":null})", teacher)));
    QVERIFY(refused(m_server->send("PATCH", "/rest/v1/student?id=eq.a2", own, teacher)));
    // Repeats the seeded id and full_name, so the account is the one value that would change. It
    // checks that an upsert is held to the same rule as a PATCH.
    const std::string upsert = R"({"id":"p-principal","full_name":"principal","auth_user_id":")"
        + m_uids.at(QStringLiteral("teacher")) + R"("})";
    QVERIFY(refused(
        m_server->send("POST", "/rest/v1/person", upsert, teacher, {{"Prefer", "resolution=merge-duplicates"}})));
    // A colleague's person row is not a teacher's to write at all (test_backend_school_records); the teacher's own
    // new record is.
    QVERIFY(refused(m_server->send("PATCH", "/rest/v1/person?id=eq.p-principal", R"({"full_name":"Head"})", teacher)));
    // The new record carries no auth_user_id, so it ties nobody's account to it.
    QCOMPARE(m_server->send("POST", "/rest/v1/person", R"({"id":"p-new","full_name":"New"})", teacher).status, 201);
    // Read as the operator after the attempts above: the record must still hold the account id
    // from the principal's sign-up.
    const Reply principal = m_server->send(
        "GET", "/rest/v1/person?select=auth_user_id&id=eq.p-principal", {}, m_tokens.at(QStringLiteral("operator")));
    QCOMPARE(principal.array().at(0).toObject().value(QLatin1String("auth_user_id")).toString().toStdString(),
        m_uids.at(QStringLiteral("principal")));
}

// Runs the tests without a GUI application. The class is declared in this source file, so the moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestBackendPolicy)
#include "test_backend_policy.moc"

// The staff rules on the server: who grants, changes and withdraws which role (heads up to their own rank, a
// vice-principal within a vice-principal's limits, nobody else), who writes salaries (the roles that see pay),
// that other staff read every salary as NULL by REST and receive it as NULL by sync, and that staff codes are
// the server's.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend::testing;

namespace {

// Each name serves three ends: it is the key into m_tokens, the local part of the sign-up address
// and, after "p-", the person's id. The rows that init() inserts spell those ids out, so a name
// changed or added here needs the same change there: "vice" must match 'p-vice'.
constexpr const char* actors[]
    = {"principal", "proprietor", "vice", "viceaccountant", "accountant", "it", "teacher", "secretary"};

// Joins the salaries in the order of the rows, so the query must fix that order: 200000 and then
// NULL give "200000,null". No rows give an empty string.
QString salariesOf(const QJsonArray& rows)
{
    QStringList values;
    for (const auto& row : rows) {
        // A row without the field yields an undefined value, for which isNull() is false, so it
        // shows as "0" and not as "null". A column left out of the answer therefore can't pass for
        // a hidden salary. QString::number keeps six significant digits: 999999 stays as it is,
        // but 1000000 would read "1e+06", so the salaries of the tests stay below that.
        const QJsonValue value = row.toObject().value(QLatin1String("base_salary"));
        values << (value.isNull() ? QStringLiteral("null") : QString::number(value.toDouble()));
    }
    return values.join(QLatin1Char(','));
}

} // namespace

// One server and one set of accounts serve all tests, while the roles and employments are laid out
// afresh before each of them. The table-driven tests send one write as one actor through as(),
// then read the table back as the principal, so that the status and the stored rows are judged
// separately. The read tests compare the salaries that different actors get for the same two rows
// of school SA.
class TestBackendStaff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, so a row may
    // not count on what an earlier one wrote.
    void init();
    void roleWrites_data();
    void roleWrites();
    void salaryWrites_data();
    void salaryWrites();
    void salariesReadAsNullWithoutPay();
    void syncDeliversSalariesOnlyToPayRoles();
    void staffCodesAreTheServers();

private:
    // Sends a REST request with the actor's token; `path` starts at the table name and may carry a
    // query. The Prefer header goes with every request, so a POST whose id exists asks for a merge
    // into that row and not for a plain insert. An actor that never signed up makes at() throw.
    Reply as(const char* actor, const std::string& method, const std::string& path, const std::string& body = {})
    {
        return m_server->send(
            method, "/rest/v1/" + path, body, m_tokens.at(actor), {{"Prefer", "resolution=merge-duplicates"}});
    }

    std::unique_ptr<BackendFixture> m_server;
    // Actor name to access token, filled once in initTestCase(). The tokens are issued before any
    // role is inserted and are kept while init() and the sync test change roles.
    std::map<std::string, std::string> m_tokens;
};

// Signs up the actors first, since each person row needs the uid from its session, then writes
// people and schools in one batch. 'p-new' and 'p-other' get no account: they are only granted
// roles or employed, and never send a request.
void TestBackendStaff::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    for (const char* actor : actors) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@staff.test");
        m_tokens[actor] = BackendFixture::token(session);
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    m_server->sql(people
        + "INSERT INTO person (id, full_name) VALUES ('p-new', 'New'), ('p-other', 'Other school');"
          "INSERT INTO school (id, name, school_code) VALUES ('SA', 'School A', 'AAAAAA'), ('SB', 'School B', "
          "'BBBBBB');");
}

// Puts back the same roles and employments, which also removes what a former row added, such as
// 'r-x' or 'e-new'. Some people hold two roles on purpose: p-viceaccountant is vice-principal and
// accountant, p-secretary also teaches, and p-teacher also has an active 'hod' role. 'r-hd' starts
// inactive so that there is a role to re-activate. School SB holds one teacher with a salary of
// 300000, which nobody in SA may see or change.
void TestBackendStaff::init()
{
    m_server->sql("DELETE FROM role_assignment; DELETE FROM staff_employment;"
                  "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
                  " ('r-pr', 'SA', 'p-principal', 'principal', 1), ('r-po', 'SA', 'p-proprietor', 'proprietor', 1),"
                  " ('r-vp', 'SA', 'p-vice', 'vice_principal', 1),"
                  " ('r-va1', 'SA', 'p-viceaccountant', 'vice_principal', 1),"
                  " ('r-va2', 'SA', 'p-viceaccountant', 'accountant', 1),"
                  " ('r-ac', 'SA', 'p-accountant', 'accountant', 1), ('r-it', 'SA', 'p-it', 'school_it', 1),"
                  " ('r-te', 'SA', 'p-teacher', 'teacher', 1), ('r-se', 'SA', 'p-secretary', 'secretary', 1),"
                  " ('r-se2', 'SA', 'p-secretary', 'teacher', 1), ('r-ob', 'SB', 'p-other', 'teacher', 1),"
                  " ('r-hd', 'SA', 'p-new', 'hod', 0), ('r-ho', 'SA', 'p-teacher', 'hod', 1);"
                  "INSERT INTO staff_employment (id, school_id, person_id, base_salary, staff_code) VALUES"
                  " ('e-te', 'SA', 'p-teacher', 100000, 'AAAAAA-STF-001'),"
                  " ('e-ac', 'SA', 'p-accountant', 200000, 'AAAAAA-STF-002'),"
                  " ('e-ob', 'SB', 'p-other', 300000, 'BBBBBB-STF-001');");
}

void TestBackendStaff::roleWrites_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("accepted");
    // The id 'r-x' is not among the rows of init(), so a granted role is a new row and never a
    // merge into an existing one.
    const auto grant = [](const char* person, const char* role, const char* school = "SA") {
        return QStringLiteral(R"({"id":"r-x","school_id":"%1","person_id":"%2","role":"%3","is_active":true})")
            .arg(QLatin1String(school), QLatin1String(person), QLatin1String(role));
    };
    const auto row = [](const char* name, const char* actor, const char* method, const char* path, const QString& body,
                         bool accepted) {
        QTest::newRow(name) << QString::fromLatin1(actor) << QString::fromLatin1(method) << QString::fromLatin1(path)
                            << body << accepted;
    };
    // A role is withdrawn by switching it off; the row itself stays.
    const QString off = QStringLiteral(R"({"is_active":false})");
    row("a teacher makes themselves principal", "teacher", "POST", "role_assignment", grant("p-teacher", "principal"),
        false);
    row("a teacher promotes their own row", "teacher", "PATCH", "role_assignment?id=eq.r-te",
        QStringLiteral(R"({"role":"principal"})"), false);
    row("a teacher grants a colleague a class", "teacher", "POST", "role_assignment", grant("p-new", "class_master"),
        false);
    row("an accountant grants a role", "accountant", "POST", "role_assignment", grant("p-new", "teacher"), false);
    row("school IT grants a teacher's role", "it", "POST", "role_assignment", grant("p-new", "teacher"), true);
    row("school IT grants no head of department", "it", "POST", "role_assignment", grant("p-new", "hod"), false);
    row("the principal grants a vice-principal", "principal", "POST", "role_assignment",
        grant("p-new", "vice_principal"), true);
    // The counterpart is the proprietor naming a principal, which is accepted further down: the
    // two heads are not equal in rank.
    row("the principal names a proprietor", "principal", "POST", "role_assignment", grant("p-new", "proprietor"),
        false);
    row("the principal withdraws the proprietor", "principal", "PATCH", "role_assignment?id=eq.r-po", off, false);
    row("the principal withdraws a secretary", "principal", "PATCH", "role_assignment?id=eq.r-se", off, true);
    row("the principal in another school", "principal", "POST", "role_assignment", grant("p-other", "teacher", "SB"),
        false);
    row("the proprietor names a principal", "proprietor", "POST", "role_assignment", grant("p-new", "principal"), true);
    row("a vice-principal grants a teacher", "vice", "POST", "role_assignment", grant("p-new", "teacher"), true);
    row("a vice-principal grants school IT", "vice", "POST", "role_assignment", grant("p-new", "school_it"), true);
    row("a vice-principal grants a proprietor", "vice", "POST", "role_assignment", grant("p-new", "proprietor"), false);
    row("a vice-principal grants an accountant", "vice", "POST", "role_assignment", grant("p-new", "accountant"),
        false);
    row("a vice-principal grants another vice-principal", "vice", "POST", "role_assignment",
        grant("p-new", "vice_principal"), false);
    row("a vice-principal grants themselves a department", "vice", "POST", "role_assignment", grant("p-vice", "hod"),
        false);
    row("a vice-principal withdraws a teacher", "vice", "PATCH", "role_assignment?id=eq.r-te", off, true);
    // The row withdrawn is a 'teacher' role, just like r-te above, which the same actor may
    // withdraw. The difference is the person: p-secretary is also a secretary, which puts even the
    // teaching role out of a vice-principal's reach.
    row("a vice-principal withdraws a secretary's teaching", "vice", "PATCH", "role_assignment?id=eq.r-se2", off,
        false);
    row("a vice-principal deletes the principal's role", "vice", "DELETE", "role_assignment?id=eq.r-pr", QString(),
        false);
    // A second role must not lift the limits of the first: the accountant's role adds no right to
    // grant, and the next row checks that it takes none away either.
    row("a vice-principal who is accountant grants a proprietor", "viceaccountant", "POST", "role_assignment",
        grant("p-new", "proprietor"), false);
    row("a vice-principal who is accountant grants a teacher", "viceaccountant", "POST", "role_assignment",
        grant("p-new", "teacher"), true);
    row("a portal role", "principal", "POST", "role_assignment", grant("p-new", "parent"), false);
    // The head of a department gets, and loses, a 'hod' role only from the school's heads.
    row("the principal makes a head of department", "principal", "POST", "role_assignment", grant("p-new", "hod"),
        true);
    row("the proprietor re-activates a head's role", "proprietor", "PATCH", "role_assignment?id=eq.r-hd",
        QStringLiteral(R"({"is_active":true})"), true);
    row("the principal withdraws a former head's role", "principal", "PATCH", "role_assignment?id=eq.r-ho", off, true);
    row("school IT makes a head of department", "it", "POST", "role_assignment", grant("p-new", "hod"), false);
    // Switching a role on counts as granting it: school IT may not insert a 'hod' role, so it may
    // not revive the inactive one by a PATCH.
    row("school IT re-activates a head's role", "it", "PATCH", "role_assignment?id=eq.r-hd",
        QStringLiteral(R"({"is_active":true})"), false);
    row("a teacher withdraws a head's role", "teacher", "PATCH", "role_assignment?id=eq.r-ho", off, false);
    row("the principal makes a head in another school", "principal", "POST", "role_assignment",
        grant("p-other", "hod", "SB"), false);
}

// Takes a picture of the roles before and after the write, both times as the principal, so that
// the view doesn't depend on the actor's own rights. Ordering by id lets the two bodies be
// compared as plain text.
void TestBackendStaff::roleWrites()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(bool, accepted);
    const std::string before
        = m_server
              ->send("GET", "/rest/v1/role_assignment?select=id,role,is_active&order=id", {}, m_tokens.at("principal"))
              .body;
    // The temporary from toLatin1() lives until the whole call has ended, so the pointer into it
    // stays valid inside as().
    const Reply reply = as(actor.toLatin1().constData(), method.toStdString(), path.toStdString(), body.toStdString());
    const std::string after
        = m_server
              ->send("GET", "/rest/v1/role_assignment?select=id,role,is_active&order=id", {}, m_tokens.at("principal"))
              .body;
    if (accepted) {
        QVERIFY2(reply.status == 201 || reply.status == 204, reply.body.c_str());
        // A success status is not enough: a write that is answered with 201 or 204 but leaves the
        // roles as they were fails here.
        QVERIFY(before != after);
    } else {
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("42501"));
        QCOMPARE(after, before);
    }
}

void TestBackendStaff::salaryWrites_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("salaries"); // of e-te, e-new after the write
    const auto row = [](const char* name, const char* actor, const char* method, const char* path, const char* body,
                         int status, const char* salaries) {
        QTest::newRow(name) << QString::fromLatin1(actor) << QString::fromLatin1(method) << QString::fromLatin1(path)
                            << QString::fromLatin1(body) << status << QString::fromLatin1(salaries);
    };
    row("the accountant sets a salary", "accountant", "PATCH", "staff_employment?id=eq.e-te", R"({"base_salary":5})",
        204, "5");
    row("the vice-principal sets a salary", "vice", "PATCH", "staff_employment?id=eq.e-te", R"({"base_salary":6})", 204,
        "6");
    row("school IT sets a salary", "it", "PATCH", "staff_employment?id=eq.e-te", R"({"base_salary":7})", 403, "100000");
    // Clearing counts as writing: null over 100000 is refused. Adding staff with an explicit null,
    // further down, is accepted from the same actor, as it sets no pay.
    row("school IT clears a salary", "it", "PATCH", "staff_employment?id=eq.e-te", R"({"base_salary":null})", 403,
        "100000");
    row("school IT changes a job title", "it", "PATCH", "staff_employment?id=eq.e-te", R"({"job_title":"Bursar"})", 204,
        "100000");
    row("a teacher sets their own salary", "teacher", "PATCH", "staff_employment?id=eq.e-te",
        R"({"base_salary":999999})", 403, "100000");
    row("school IT adds staff with a salary", "it", "POST", "staff_employment",
        R"({"id":"e-new","school_id":"SA","person_id":"p-new","base_salary":10})", 403, "100000");
    row("school IT adds staff without", "it", "POST", "staff_employment",
        R"({"id":"e-new","school_id":"SA","person_id":"p-new","base_salary":null})", 201, "100000,null");
    row("the principal adds staff with a salary", "principal", "POST", "staff_employment",
        R"({"id":"e-new","school_id":"SA","person_id":"p-new","base_salary":10})", 201, "100000,10");
    // Answered as the insert of a new id is, so that nobody learns the id is taken; the other school's row is
    // left alone, and nothing is stored under its id.
    row("the accountant upserts over another school's row", "accountant", "POST", "staff_employment",
        R"({"id":"e-ob","school_id":"SA","person_id":"p-new","base_salary":1})", 201, "100000");
}

void TestBackendStaff::salaryWrites()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, salaries);
    const Reply reply = as(actor.toLatin1().constData(), method.toStdString(), path.toStdString(), body.toStdString());
    QVERIFY2(reply.status == status, reply.body.c_str());
    if (status == 403)
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("42501"));
    // Read as the principal, who sees pay; the actor's own view could show null for a salary that
    // is stored. Descending ids put e-te before e-new, so "100000,10" means e-te kept 100000 and
    // e-new got 10, and a single number means that e-new doesn't exist.
    const Reply rows = m_server->send("GET",
        "/rest/v1/staff_employment?select=base_salary&id=in.(e-te,e-new)&order=id.desc", {}, m_tokens.at("principal"));
    QCOMPARE(salariesOf(rows.array()), salaries);
    // The principal of SA can't see the row of SB, so an empty list shows that no write has moved
    // e-ob into SA or stored a second row there.
    QCOMPARE(as("principal", "GET", "staff_employment?select=base_salary&id=eq.e-ob").body, std::string("[]"));
}

void TestBackendStaff::salariesReadAsNullWithoutPay()
{
    // Ordered by id, e-ac comes before e-te, hence 200000 first. The 300000 of school SB must not
    // appear for anybody here.
    const std::string all = "staff_employment?select=id,base_salary&order=id";
    QCOMPARE(salariesOf(as("accountant", "GET", all).array()), QStringLiteral("200000,100000"));
    QCOMPARE(salariesOf(as("viceaccountant", "GET", all).array()), QStringLiteral("200000,100000"));
    for (const char* actor : {"teacher", "it", "secretary"}) {
        // Both rows still arrive; only the amount is withheld.
        QCOMPARE(salariesOf(as(actor, "GET", all).array()), QStringLiteral("null,null"));
        // Nor by filtering, ordering or embedding.
        QCOMPARE(as(actor, "GET", "staff_employment?select=id&base_salary=gt.150000").body, std::string("[]"));
        // The filter must see the same null that the reader sees. Were it run on the stored
        // amounts, gt.150000 above would find e-ac with its 200000, and is.null would find nobody,
        // so the pay could be narrowed down by asking.
        QCOMPARE(as(actor, "GET", "staff_employment?select=id&base_salary=is.null&order=id").array().size(), 2);
        const Reply embedded = as(actor, "GET", "person?select=id,staff_employment(base_salary)&id=eq.p-accountant");
        QVERIFY2(embedded.body.find("200000") == std::string::npos, embedded.body.c_str());
    }
}

void TestBackendStaff::syncDeliversSalariesOnlyToPayRoles()
{
    // Pulls with no cursors, that is from the start, and boils the changes down to one line such
    // as "e-ac=null,e-te=null". Only one reply is read, so the limit must be large enough for all
    // changes to fit in it.
    const auto pulled = [&](const char* actor) {
        const Reply pull
            = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at(actor));
        // Sorted by id, so the result doesn't depend on the order of delivery. If an id comes more
        // than once, the later change overwrites the earlier one, as it would on a client.
        QMap<QString, QString> salaries; // row id -> salary
        for (const auto& value : pull.object().value(QLatin1String("changes")).toArray()) {
            const QJsonObject change = value.toObject();
            const QString id = change.value(QLatin1String("id")).toString();
            if (change.value(QLatin1String("table")).toString() != QLatin1String("staff_employment")
                || (id != QLatin1String("e-ac") && id != QLatin1String("e-te")))
                continue;
            // A change without data would yield "0" and not "null", as in salariesOf().
            const QJsonObject data = change.value(QLatin1String("data")).toObject();
            const QJsonValue salary = data.value(QLatin1String("base_salary"));
            salaries[change.value(QLatin1String("id")).toString()]
                = salary.isNull() ? QStringLiteral("null") : QString::number(salary.toDouble());
        }
        QStringList lines;
        for (auto it = salaries.begin(); it != salaries.end(); ++it)
            lines << it.key() + QLatin1Char('=') + it.value();
        return lines.join(QLatin1Char(','));
    };
    QCOMPARE(pulled("accountant"), QStringLiteral("e-ac=200000,e-te=100000"));
    QCOMPARE(pulled("principal"), QStringLiteral("e-ac=200000,e-te=100000"));
    QCOMPARE(pulled("teacher"), QStringLiteral("e-ac=null,e-te=null"));
    QCOMPARE(pulled("it"), QStringLiteral("e-ac=null,e-te=null"));

    // A teacher made accountant gets the salaries; an accountant made teacher loses them.
    m_server->sql("UPDATE role_assignment SET role = 'accountant' WHERE id = 'r-te';"
                  "UPDATE role_assignment SET role = 'teacher' WHERE id = 'r-ac'");
    // The tokens are still those from the sign-up, so the new roles must take effect without a new
    // session. Each pull starts from nothing again and thus gets both rows as the new role sees
    // them.
    QCOMPARE(pulled("teacher"), QStringLiteral("e-ac=200000,e-te=100000"));
    QCOMPARE(pulled("accountant"), QStringLiteral("e-ac=null,e-te=null"));
}

// Even the principal, who may add staff and set pay, can't choose a staff code, neither on insert
// nor later.
void TestBackendStaff::staffCodesAreTheServers()
{
    QCOMPARE(
        as("principal", "POST", "staff_employment", R"({"id":"e-new","school_id":"SA","person_id":"p-new"})").status,
        201);
    // If the row is missing, at(0) gives an undefined value and the code ends up empty, which the
    // prefix check below rejects.
    const QString code = as("principal", "GET", "staff_employment?select=staff_code&id=eq.e-new")
                             .array()
                             .at(0)
                             .toObject()
                             .value(QLatin1String("staff_code"))
                             .toString();
    // The prefix is the school_code of SA, and the two codes that init() has given out there must
    // not be handed out again.
    QVERIFY2(code.startsWith(QLatin1String("AAAAAA-STF-")) && code != QLatin1String("AAAAAA-STF-001")
            && code != QLatin1String("AAAAAA-STF-002"),
        qPrintable(code));
    // One code that belongs to another school's employee and one in no known form; both are
    // refused, whatever the rest of the row says.
    for (const char* body : {R"({"id":"e-x","school_id":"SA","person_id":"p-new","staff_code":"BBBBBB-STF-001"})",
             R"({"id":"e-x","school_id":"SA","person_id":"p-new","staff_code":"MINE"})"})
        QCOMPARE(as("principal", "POST", "staff_employment", body).status, 403);
    // This code has the right prefix and a number not used in init(), so the refusal is about who
    // sets it and not about its form.
    QCOMPARE(
        as("principal", "PATCH", "staff_employment?id=eq.e-new", R"({"staff_code":"AAAAAA-STF-009"})").status, 403);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBackendStaff)
#include "test_backend_staff.moc"

// The dashboard's reads of scholarships, disciplinary cases, people, counsellor assignments and organisations:
// each counts only rows its caller may read, so that one school's counts never show another school's rows.
#include "support/backend_fixture.h"

#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

// All tests share one server, filled once by initTestCase. They only read, apart from one insert
// that must be refused, so their order does not matter.
class TestBackendDashboardReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void countsStayInTheCallersSchool_data();
    void countsStayInTheCallersSchool();
    void organisationsReadTheirOwnRecord();
    void onlyManagersAssignCounsellors();

private:
    // Returns how many rows the named account gets, or -1 for any status but 200, so a refused
    // request cannot pass as an empty result. at() throws for a name that never signed up.
    qsizetype count(const std::string& who, const std::string& query)
    {
        const Reply reply = m_server->send("GET", "/rest/v1/" + query, {}, m_tokens.at(who));
        if (reply.status != 200)
            qWarning() << reply.status << QString::fromStdString(reply.body);
        return reply.status == 200 ? reply.array().size() : -1;
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
    // Ids are handed out at sign-up, so queries and inserts take them from here.
    std::map<std::string, std::string> m_uids;
};

// Signs up the accounts first, because the person and organization rows need their user ids, then
// inserts everything in one batch with schools and persons ahead of the rows that name them.
void TestBackendDashboardReads::initTestCase()
{
    // Six accounts sign up back to back from one address, so the limits are raised to keep them
    // from being turned away.
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.openRatePerAddress = 1000;
        settings.openRatePerIdentifier = 100;
    });
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('A', 'Alpha', 'ALPHAQ'), ('B', 'Beta', "
                      "'BETAQZ');";
    // Who signs in: the discipline master and counsellor of A, the principal of B, a parent in A, an organisation
    // and a counsellor of A who has no person row of their own.
    for (const char* who : {"masterA", "counsellorA", "principalB", "parentA", "org", "nobody"}) {
        const QJsonObject session = m_server->signUp(std::string(who) + "@dash.test");
        m_tokens[who] = BackendFixture::token(session);
        m_uids[who] = BackendFixture::uid(session);
        if (std::string(who) != "nobody" && std::string(who) != "org")
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(who) + "', '"
                + m_uids[who] + "', '" + who + "');";
    }
    // The numbers differ on purpose: school A has one reported case and one sanctioned, B has two
    // reported. A count that leaked across schools would give 3, and one that ignored the status
    // would give 2 for A.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'A', 'p-masterA', 'discipline_master', 1), ('r2', 'A', 'p-counsellorA', 'guidance_counselor', 1),"
          " ('r3', 'B', 'p-principalB', 'principal', 1), ('r4', 'A', 'p-parentA', 'parent', 1);"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('ca1', 'A', 'Form 1'), ('ca2', 'A', 'Form 2'),"
          " ('cb1', 'B', 'Form 1');"
          "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('sa', 'A', 'Ada', 'A'),"
          " ('sb', 'B', 'Ben', 'B');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'A', 'p-parentA', 'sa');"
          "INSERT INTO disciplinary_action (id, school_id, student_id, status) VALUES"
          " ('da1', 'A', 'sa', 'reported'), ('da2', 'A', 'sa', 'sanctioned'), ('db1', 'B', 'sb', 'reported'),"
          " ('db2', 'B', 'sb', 'reported');"
          "INSERT INTO counselor_assignment (id, school_id, person_id, sub_class_id) VALUES"
          " ('cs1', 'A', 'p-counsellorA', 'ca1'), ('cs2', 'A', 'p-counsellorA', 'ca2'),"
          " ('cs3', 'B', 'p-principalB', 'cb1');"
          "INSERT INTO organization (id, auth_user_id, name, type, org_code, status, review_note) VALUES"
          " ('o1', '"
        + m_uids["org"]
        + "', 'Books for All', 'ngo', 'ORG-ABC123', 'rejected', 'Papers unreadable'),"
          " ('o2', 'someone-else', 'Other', 'company', 'ORG-OTHER1', 'pending', 'secret');"
          // One public offer, one aimed at A, one of B's own, one closed.
          "INSERT INTO scholarship (id, organization_id, school_id, target_school_id, title, status) VALUES"
          " ('sc1', 'o2', NULL, NULL, 'Public', 'open'), ('sc2', 'o2', NULL, 'A', 'For Alpha', 'open'),"
          " ('sc3', NULL, 'B', 'B', 'Beta own', 'open'), ('sc4', 'o2', NULL, NULL, 'Closed', 'closed');");
}

// Each row names an account, a query and the number of rows it should get. A name in braces stands
// for that account's user id and is filled in by the test function.
void TestBackendDashboardReads::countsStayInTheCallersSchool_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("rows");
    const auto row = [](const char* name, const char* who, const char* query, int rows) {
        QTest::newRow(name) << QString::fromLatin1(who) << QString::fromLatin1(query) << rows;
    };
    // Only da1 counts, since da2 is already sanctioned.
    row("A's discipline master: A's reported cases", "masterA",
        "disciplinary_action?select=id&school_id=eq.A&status=eq.reported", 1);
    // Asking for another school's rows gives an empty list, not an error: count would return -1
    // for a refusal, and the row expects 0.
    row("A's discipline master asking for B's cases", "masterA",
        "disciplinary_action?select=id&school_id=eq.B&status=eq.reported", 0);
    row("B's principal: B's reported cases", "principalB",
        "disciplinary_action?select=id&school_id=eq.B&status=eq.reported", 2);
    // The query has no school filter, so the zero comes from the access rules alone.
    row("an organisation counts no cases", "org", "disciplinary_action?select=id&status=eq.reported", 0);
    // Counts sc1 and sc2; sc3 belongs to B and sc4 is closed.
    row("A's members: the public offer, A's and none of B's", "parentA", "scholarship?select=id&status=eq.open", 2);
    // Counts sc1 and sc3, but not sc2, which is aimed at A.
    row("B's principal: the public offer and B's own", "principalB", "scholarship?select=id&status=eq.open", 2);
    row("an account of no school: the public offer", "nobody", "scholarship?select=id&status=eq.open", 1);
    row("a counsellor's own person row", "counsellorA", "person?select=id&auth_user_id=eq.{counsellorA}&limit=1", 1);
    // The same query as in the row above returns nothing for a principal of another school.
    row("nobody else's person row by its sign-in", "principalB",
        "person?select=id&auth_user_id=eq.{counsellorA}&limit=1", 0);
    row("no person row, no classes", "nobody", "person?select=id&auth_user_id=eq.{nobody}&limit=1", 0);
    // Finds cs1 and cs2, one for each class.
    row("a counsellor's classes", "counsellorA", "counselor_assignment?select=id&person_id=eq.p-counsellorA", 2);
    row("another school's counsellor's classes", "principalB",
        "counselor_assignment?select=id&person_id=eq.p-counsellorA", 0);
}

void TestBackendDashboardReads::countsStayInTheCallersSchool()
{
    QFETCH(QString, who);
    QFETCH(QString, query);
    // Tries every known name on the query, so "{counsellorA}" becomes that account's id and a
    // query without braces stays as it is.
    for (const auto& [name, uid] : m_uids)
        query.replace(QString::fromStdString("{" + name + "}"), QString::fromStdString(uid));
    QFETCH(int, rows);
    // QCOMPARE wants both sides of one type, hence the cast.
    QCOMPARE(count(who.toStdString(), query.toStdString()), qsizetype(rows));
}

// An organisation can read its whole record, including the rejection and the note explaining it,
// while other accounts cannot.
void TestBackendDashboardReads::organisationsReadTheirOwnRecord()
{
    const Reply own = m_server->send("GET",
        "/rest/v1/organization?select=name,type,org_code,status,registration_number,location,review_note"
        "&auth_user_id=eq."
            + m_uids["org"] + "&limit=1",
        {}, m_tokens.at("org"));
    QCOMPARE(own.status, 200);
    QCOMPARE(own.array().size(), 1);
    const QJsonObject row = own.array().at(0).toObject();
    QCOMPARE(row.value(QLatin1String("status")).toString(), QLatin1String("rejected"));
    QCOMPARE(row.value(QLatin1String("review_note")).toString(), QLatin1String("Papers unreadable"));
    // Another account finds no record under someone else's sign-in, and no pending organisation at all.
    QCOMPARE(count("parentA", "organization?select=id&auth_user_id=eq." + m_uids["org"]), 0);
    // The seeded data does hold a pending organisation, o2, so zero means that it is hidden and
    // not that it is missing.
    QCOMPARE(count("parentA", "organization?select=id&status=eq.pending"), 0);
}

// The discipline master tries to assign himself to a class of his own school, so it is his role
// and not the school that stands in the way.
void TestBackendDashboardReads::onlyManagersAssignCounsellors()
{
    const Reply self = m_server->send("POST", "/rest/v1/counselor_assignment",
        R"({"id":"cs-self","school_id":"A","person_id":"p-masterA","sub_class_id":"ca1"})", m_tokens.at("masterA"));
    QCOMPARE(self.status, 403);
    // Reads back afterwards to see that the refused insert left no row behind.
    QCOMPARE(count("masterA", "counselor_assignment?select=id&person_id=eq.p-masterA"), 0);
}

QTEST_GUILESS_MAIN(TestBackendDashboardReads)
#include "test_backend_dashboard_reads.moc"

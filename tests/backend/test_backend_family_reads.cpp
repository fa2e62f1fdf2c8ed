// What a family reads of its children's schools without a filter of its own: its own links, its children's
// payments, the published fees of its children's schools and their targets; and a released report card's file
// only while unpaid fees do not hold the child's results back.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend::testing;

// Seeds one store with two schools, signs up four accounts and compares what each gets back over
// the REST and storage routes. initTestCase must run first, since it creates the server and the
// token of each actor that the tests look up. The read test is table-driven: each row names an
// actor, a query and the ids expected, which idsOf fetches and flattens into one string. The file
// test adds its own term, card and charge to the same store, and downloads one path again as the
// fee state changes.
class TestBackendFamilyReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aFamilyReadsItsOwnRowsOnly_data();
    void aFamilyReadsItsOwnRowsOnly();
    void aHeldCardsFileIsRefused();

private:
    QString idsOf(const std::string& actor, const std::string& query);

    std::unique_ptr<BackendFixture> m_server;
    // Keyed by the actor's name as the data rows spell it; lookups use at(), so a name that was
    // not signed up throws instead of sending an empty token.
    std::map<std::string, std::string> m_tokens;
};

// Accounts come first because the person rows need the uid that sign-up returns. The pupil gets no
// role_assignment or guardian_link here: its account is tied to the school through student b1
// alone.
void TestBackendFamilyReads::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    for (const char* actor : {"parent", "other", "principal", "pupil"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@family.test");
        m_tokens[actor] = BackendFixture::token(session);
        // Collected rather than run at once, so that it lands in the middle of the seed below. The
        // id is 'p-' plus the actor, which the roles and guardian links there refer to.
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
        // Wrapped in std::string to compare the text; a bare const char* would compare addresses.
        if (std::string(actor) == "pupil")
            people += "UPDATE student SET auth_user_id = '" + BackendFixture::uid(session) + "' WHERE id = 'b1';";
    }
    // The order matters: people goes in after the students, because its UPDATE of b1 would match
    // no row before them.
    m_server->sql(
        "INSERT INTO school (id, name) VALUES ('SA', 'School A'), ('SB', 'School B');"
        "INSERT INTO level (id, school_id, name) VALUES ('LA', 'SA', 'Form 1'), ('LB', 'SB', 'Form 1');"
        "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('ca', 'SA', 'LA', '1A'),"
        " ('cb', 'SB', 'LB', '1B');"
        "INSERT INTO student (id, school_id, first_name, current_sub_class_id) VALUES ('a1', 'SA', 'Ada', 'ca'),"
        " ('a2', 'SA', 'Ben', 'ca'), ('b1', 'SB', 'Cy', 'cb');"
        + people
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'SA', 'p-parent', 'parent', 1), ('r2', 'SA', 'p-other', 'parent', 1),"
          " ('r3', 'SA', 'p-principal', 'principal', 1);"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'SA', 'p-parent', 'a1'), ('g2', 'SA', 'p-other', 'a2');"
          "INSERT INTO fee_structure (id, school_id, level_id, name, amount, is_published) VALUES"
          " ('fa', 'SA', 'LA', 'Tuition', 120000, 1), ('fa-draft', 'SA', 'LA', 'Trip', 5000, 0),"
          " ('fb', 'SB', 'LA', 'Tuition', 90000, 1);"
          "INSERT INTO fee_target (id, fee_structure_id, sub_class_id) VALUES ('ta', 'fa', 'ca'),"
          " ('ta-draft', 'fa-draft', 'ca'), ('tb', 'fb', 'cb');"
          "INSERT INTO payment (id, school_id, student_id, amount, method) VALUES"
          " ('pa1', 'SA', 'a1', 45000, 'cash'), ('pa2', 'SA', 'a2', 1000, 'cash'), ('pb1', 'SB', 'b1', 7, 'cash');");
}

// Returns the ids sorted and joined by commas, such as "fa,fa-draft", or "status 403" for an
// answer of 403. A refusal therefore can't pass for an empty result, which is "".
QString TestBackendFamilyReads::idsOf(const std::string& actor, const std::string& query)
{
    const Reply reply = m_server->send("GET", "/rest/v1/" + query, {}, m_tokens.at(actor));
    if (reply.status != 200)
        return QStringLiteral("status %1").arg(reply.status);
    QStringList ids;
    for (const auto& row : reply.array())
        ids << row.toObject().value(QLatin1String("id")).toString();
    // The queries ask for no order, so sorting keeps the comparison independent of the order rows
    // arrive in.
    ids.sort();
    return ids.join(QLatin1Char(','));
}

void TestBackendFamilyReads::aFamilyReadsItsOwnRowsOnly_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("ids");
    const auto add = [](const char* name, const char* actor, const char* query, const char* ids) {
        QTest::newRow(name) << QString::fromLatin1(actor) << QString::fromLatin1(query) << QString::fromLatin1(ids);
    };
    add("the parent's own link, not another family's", "parent", "guardian_link?select=id", "g1");
    add("the child's payments only", "parent", "payment?select=id", "pa1");
    add("the published fees of the child's school", "parent", "fee_structure?select=id", "fa");
    add("their targets", "parent", "fee_target?select=id", "ta");
    // The filter names school B, where this parent has no child: the answer must still be a 200
    // with no rows.
    add("no fee of another school asked by id", "parent", "fee_structure?select=id&school_id=eq.SB", "");
    add("another family of the same school", "other", "payment?select=id", "pa2");
    add("a pupil reads their own school's fees", "pupil", "fee_structure?select=id", "fb");
    add("and their own payments", "pupil", "payment?select=id", "pb1");
    add("the school still reads its drafts", "principal", "fee_structure?select=id", "fa,fa-draft");
}

void TestBackendFamilyReads::aFamilyReadsItsOwnRowsOnly()
{
    QFETCH(QString, actor);
    QFETCH(QString, query);
    QFETCH(QString, ids);
    QCOMPARE(idsOf(actor.toStdString(), query.toStdString()), ids);
}

// The steps build on each other: a released card with no charge, then an unpaid charge, then its
// payment, with the same path downloaded after each.
void TestBackendFamilyReads::aHeldCardsFileIsRefused()
{
    // What follows the bucket, SA/a1/t1-term.pdf, must equal the card's pdf_path below.
    const std::string path = "/storage/v1/object/report-cards/SA/a1/t1-term.pdf";
    QCOMPARE(m_server->send("POST", path, "%PDF-1.4", m_tokens.at("principal"), {{"Content-Type", "application/pdf"}})
                 .status,
        200);
    m_server->sql("INSERT INTO academic_year (id, school_id, label, starts_on) VALUES ('y1', 'SA', '2024', "
                  "'2024-09-02');"
                  "INSERT INTO term (id, school_id, academic_year_id, name, sequence) VALUES ('t1', 'SA', 'y1', "
                  "'Term 1', 1);"
                  "INSERT INTO report_card (id, school_id, student_id, term_id, status, pdf_path) VALUES"
                  " ('rc1', 'SA', 'a1', 't1', 'released', 'SA/a1/t1-term.pdf');");
    const auto download = [&](const std::string& actor) { return m_server->send("GET", path, {}, m_tokens.at(actor)); };
    QCOMPARE(download("parent").body, std::string("%PDF-1.4"));
    // This guardian belongs to the same school but is linked to a2, not a1.
    QVERIFY(download("other").status != 200);

    // An overdue charge the family has not paid holds the results: the file is refused, the school still reads it.
    m_server->sql("INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, "
                  "term_id, amount, waived_amount, due_on) VALUES ('ch1', 'SA', 'a1', 'fa', 'y1', 't1', 120000, 0, "
                  "'2025-01-15');");
    QVERIFY(download("parent").status != 200);
    QCOMPARE(download("principal").body, std::string("%PDF-1.4"));

    // Paid in full, the card is the family's again.
    m_server->sql("INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES"
                  " ('al1', 'SA', 'pa1', 'ch1', 120000);");
    // The allocation of 120000 equals the charge of 120000 with 0 waived, leaving nothing owed on
    // it.
    QCOMPARE(download("parent").body, std::string("%PDF-1.4"));
}

QTEST_GUILESS_MAIN(TestBackendFamilyReads)
#include "test_backend_family_reads.moc"

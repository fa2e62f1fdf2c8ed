// The REST interface against its own server: filters, embeds, paging, single objects, writes and their errors,
// and input that must be refused without harming the server.
#include "support/backend_fixture.h"

#include <QTest>
#include <QUrl>

using namespace quillora::backend::testing;

// Qt Test runs the private slots in declaration order, and they share one server, one token and
// one set of rows. Writes stay for later functions: the consent left by
// upsertOnNamedConflictTarget is the duplicate that writeErrors expects, and badInputKeepsServing
// counts on exactly five students.
class TestBackendRest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // A slot whose name ends in _data fills a table, and Qt Test calls the slot without that
    // ending once for each row.
    void reads_data();
    void reads();
    void singleObject_data();
    void singleObject();
    void embedsFollowForeignKeys();
    void castsAndAliases();
    void insertsAndReturnsRepresentation();
    void upsertOnNamedConflictTarget();
    void updateAndDeleteMatchingNothing();
    void updateAndDeleteReturnRows();
    void writeErrors_data();
    void writeErrors();
    void badInputKeepsServing_data();
    void badInputKeepsServing();
    void remoteProcedures();

private:
    // Carries the operator's token, so a refusal comes from the request and not from a missing
    // sign-in.
    Reply get(const std::string& path, const httplib::Headers& headers = {})
    {
        return m_server->send("GET", path, {}, m_token, headers);
    }
    static QStringList ids(const Reply& reply);

    std::unique_ptr<BackendFixture> m_server;
    std::string m_token;
};

QStringList TestBackendRest::ids(const Reply& reply)
{
    // QJsonValue::toString gives an empty string for a missing or non-string id, so such a row
    // still counts as one entry.
    QStringList out;
    for (const auto& row : reply.array())
        out << row.toObject().value(QLatin1String("id")).toString();
    return out;
}

// Runs once before the tests. Sign-up comes first because the seed stores the new uid in
// person.auth_user_id, and platform_user then makes that person a super_admin.
void TestBackendRest::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    const QJsonObject session = m_server->signUp("ops@test.local");
    m_token = BackendFixture::token(session);
    // The students carry the edge cases of the filters: st5 has a null status and no class, carla
    // is lower-case beside Amina and Bruno, and st4 has a comma in guardian_phone and a doubled
    // quote that is stored as Eto'o. Changing a value here changes the expected ids in reads_data
    // and the bodies in embedsFollowForeignKeys.
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-ops', '" + BackendFixture::uid(session)
        + "', 'Operator');"
          "INSERT INTO platform_user (person_id, role) VALUES ('p-ops', 'super_admin');"
          "INSERT INTO school (id, name, school_code, categories) VALUES"
          " ('S1', 'Alpha', 'A1', '[\"general\",\"technical\"]'), ('S2', 'Beta', 'B1', '[\"general\"]');"
          "INSERT INTO level (id, school_id, name) VALUES ('L1', 'S1', 'Form 1'), ('L2', 'S2', 'Form 2');"
          "INSERT INTO assessment (id, school_id, kind) VALUES ('as1', 'S1', 'test');"
          "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S1', 'L1', 'Form 1A'),"
          " ('c2', 'S1', 'L1', 'Form 1B'), ('c3', 'S2', 'L2', 'Form 2A');"
          "INSERT INTO student (id, school_id, first_name, last_name, status, enrolment_year,"
          " current_sub_class_id, guardian_phone) VALUES"
          " ('st1', 'S1', 'Amina', 'Bello', 'enrolled', 2020, 'c1', NULL),"
          " ('st2', 'S1', 'Bruno', 'Chen', 'enrolled', 2021, 'c1', '+237 1'),"
          " ('st3', 'S1', 'carla', 'Diaz', 'withdrawn', 2021, 'c2', NULL),"
          " ('st4', 'S2', 'Dan', 'Eto''o', 'enrolled', 2022, 'c3', 'x,y'),"
          " ('st5', 'S2', 'Émile', 'Fofana', NULL, 2023, NULL, NULL);"
          "INSERT INTO person (id, full_name) VALUES ('P1', 'Pat');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('ra1', 'S1', 'P1', 'teacher', 1), ('ra2', 'S2', 'P1', 'teacher', 0);"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('g1', 'S1', 'P1', "
          "'st1');");
}

void TestBackendRest::reads_data()
{

    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("prefer");
    // 206 is a success: it marks a page smaller than the exact total, while the same page without
    // a count gives 200.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // ids in order
    QTest::addColumn<QString>("range"); // Content-Range, when checked
    // Nulls follow SQL: st5's null status is neither equal nor unequal to enrolled, so neq gives
    // st3 alone. In not.or the is.null part is true for st5, so the negation drops it too.
    // Descending order puts nulls first, hence st5 ahead of c3, c2 and c1 when sorting by
    // current_sub_class_id.
    struct Case {
        const char* name;
        const char* query;
        const char* prefer;
        int status;
        const char* expected;
        // Zero-based and inclusive: limit=2 and offset=1 over st1 to st5 return st2 and st3,
        // positions 1 to 2. After the slash stands * without a count and 5 with count=exact.
        const char* range;
    };
    // clang-format off
    const Case cases[] = {
        {"eq", "first_name=eq.Bruno", "", 200, "st2", "0-0/*"},
        {"neq leaves nulls out", "status=neq.enrolled", "", 200, "st3", ""},
        {"gt on an integer", "enrolment_year=gt.2021", "", 200, "st4,st5", ""},
        {"gte", "enrolment_year=gte.2021", "", 200, "st2,st3,st4,st5", ""},
        {"lt", "enrolment_year=lt.2021", "", 200, "st1", ""},
        {"lte", "enrolment_year=lte.2021", "", 200, "st1,st2,st3", ""},
        {"like is case-sensitive", "first_name=like.c*", "", 200, "st3", ""},
        {"like in the middle", "last_name=like.*o*", "", 200, "st1,st4,st5", ""},
        {"ilike", "first_name=ilike.CARLA", "", 200, "st3", ""},
        {"match", "first_name=match.^[A-C]", "", 200, "st1,st2", ""},
        {"imatch", "first_name=imatch.^c", "", 200, "st3", ""},
        {"a back-reference is not a pattern", "first_name=match.(A)\\1", "", 400, "", ""},
        {"is null", "status=is.null", "", 200, "st5", ""},
        {"not is null", "guardian_phone=not.is.null", "", 200, "st2,st4", ""},
        {"in", "first_name=in.(Amina,\"Dan\")", "", 200, "st1,st4", ""},
        {"in with a quoted comma", "guardian_phone=in.(\"x,y\")", "", 200, "st4", ""},
        {"not in", "first_name=not.in.(Amina,Bruno)", "", 200, "st3,st4,st5", ""},
        {"two filters on one column", "enrolment_year=gte.2021&enrolment_year=lte.2022", "", 200, "st2,st3,st4", ""},
        {"or", "or=(first_name.eq.Amina,enrolment_year.gte.2023)", "", 200, "st1,st5", ""},
        {"nested and in or", "or=(first_name.eq.Amina,and(status.eq.enrolled,enrolment_year.eq.2022))", "", 200, "st1,st4", ""},
        {"not.or", "not.or=(status.eq.enrolled,status.is.null)", "", 200, "st3", ""},
        {"text search", "last_name=plfts.diaz", "", 200, "st3", ""},
        {"order desc then asc", "order=enrolment_year.desc,id.asc", "", 200, "st5,st4,st2,st3,st1", ""},
        {"order nulls first", "order=status.asc.nullsfirst,id", "", 200, "st5,st1,st2,st4,st3", ""},
        {"desc puts nulls first", "order=current_sub_class_id.desc,id", "", 200, "st5,st4,st3,st1,st2", ""},
        {"limit and offset", "limit=2&offset=1", "", 200, "st2,st3", "1-2/*"},
        {"exact count of a page", "limit=2&offset=1", "count=exact", 206, "st2,st3", "1-2/5"},
        {"exact count of everything", "", "count=exact", 200, "st1,st2,st3,st4,st5", "0-4/5"},
        {"empty with count", "first_name=eq.Nobody", "count=exact", 200, "", "*/0"},
        {"offset past the end", "offset=10", "count=exact", 416, "", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.query) << QString::fromLatin1(c.prefer) << c.status
                              << QString::fromLatin1(c.expected) << QString::fromLatin1(c.range);
}

void TestBackendRest::reads()
{
    QFETCH(QString, query);
    QFETCH(QString, prefer);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(QString, range);
    // The = and & stay as they are because they separate the parameters; brackets, commas, quotes
    // and backslashes inside values are encoded. The table can therefore hold readable queries.
    std::string path = "/rest/v1/student?select=id&" + QUrl::toPercentEncoding(query, "=&").toStdString();
    // SQL promises no order by itself, and the ids are compared in sequence, so a query without
    // its own order is sorted by id.
    if (!query.contains(QLatin1String("order=")))
        path += "&order=id";
    httplib::Headers headers;
    if (!prefer.isEmpty())
        headers.emplace("Prefer", prefer.toStdString());
    const Reply reply = get(path, headers);
    QCOMPARE(reply.status, status);
    // The refused: a range past the end, or a pattern neither store takes.
    if (status >= 400) {
        // An error reply is an object with a code, so the function returns before ids and range
        // are read. The code is chosen by status alone: a new refused case with a third code needs
        // a column of its own.
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(),
            status == 416 ? QStringLiteral("PGRST103") : QStringLiteral("2201B"));
        return;
    }
    QCOMPARE(ids(reply).join(QLatin1Char(',')), expected);
    if (!range.isEmpty())
        QCOMPARE(QString::fromStdString(reply.header("Content-Range")), range);
}

void TestBackendRest::singleObject_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("details");
    QTest::newRow("one row") << "id=eq.st1" << 200 << "";
    QTest::newRow("no row") << "id=eq.nobody" << 406 << "The result contains 0 rows";
    QTest::newRow("two rows") << "school_id=eq.S2" << 406 << "The result contains 2 rows";
}

void TestBackendRest::singleObject()
{
    QFETCH(QString, filter);
    QFETCH(int, status);
    QFETCH(QString, details);
    // This Accept type asks for a bare object instead of an array, which is possible when exactly
    // one row matches. S2 has two students, st4 and st5, so that filter is refused just like the
    // one that finds nobody.
    const Reply reply = get("/rest/v1/student?select=id,first_name&" + filter.toStdString(),
        {{"Accept", "application/vnd.pgrst.object+json"}});
    QCOMPARE(reply.status, status);
    if (status == 200) {
        // The name is fixed here, so a further row with status 200 must also match a student
        // called Amina.
        QCOMPARE(reply.object().value(QLatin1String("first_name")).toString(), QStringLiteral("Amina"));
        return;
    }
    // Both refusals share this code; the row count in details tells them apart.
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("PGRST116"));
    QCOMPARE(reply.object().value(QLatin1String("details")).toString(), details);
}

// Where the shape matters, bodies are compared as whole text, so key order, which follows the
// select list, and the absence of spaces are part of what is tested.
void TestBackendRest::embedsFollowForeignKeys()
{
    // Many-to-one through an aliased foreign-key column, the form sign-in uses.
    Reply reply = get("/rest/v1/role_assignment?select=role,school:school_id(id,name,school_code)&person_id=eq.P1"
                      "&is_active=eq.true");
    // P1 has two assignments, but ra2 is stored with is_active 0, so the filter leaves ra1 and its
    // school S1. The reply uses the alias school as key, not the column name.
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, std::string(R"([{"role":"teacher","school":{"id":"S1","name":"Alpha","school_code":"A1"}}])"));

    // One-to-many by table name gives an array, in the embed's own order.
    reply = get("/rest/v1/school?select=name,sub_class(name)&id=eq.S1&sub_class.order=name.desc");
    // sub_class.order sorts inside the array, not the schools. S1 owns c1 and c2, so descending
    // names put Form 1B first.
    QCOMPARE(reply.body, std::string(R"([{"name":"Alpha","sub_class":[{"name":"Form 1B"},{"name":"Form 1A"}]}])"));

    // Nested embeds, and a missing parent row gives null.
    reply = get("/rest/v1/guardian_link?select=student:student_id(first_name,sub_class:current_sub_class_id(name))");
    // Two hops from g1: student_id leads to st1, whose current_sub_class_id leads to c1.
    QCOMPARE(reply.body, std::string(R"([{"student":{"first_name":"Amina","sub_class":{"name":"Form 1A"}}}])"));
    reply = get("/rest/v1/student?select=id,sub_class:current_sub_class_id(name)&id=eq.st5");
    // st5 has no class. A plain embed keeps the student and sets the key to null; neither the row
    // nor the key is dropped.
    QCOMPARE(reply.body, std::string(R"([{"id":"st5","sub_class":null}])"));

    // !inner with a filter on the embed keeps only parents that have a matching row.
    reply = get("/rest/v1/student?select=id,sub_class!inner(name)&sub_class.name=eq.Form%201B");
    // Form 1B is c2, and st3 is the one student in it. Without !inner the filter would narrow the
    // embedded rows and leave the other students in the list.
    QCOMPARE(ids(reply), QStringList {QStringLiteral("st3")});

    // Array columns: contains, contained by, overlaps.
    reply = get("/rest/v1/school?select=id&categories=cs.%7Btechnical%7D");
    // The codes %7B and %7D are the braces of an array literal. The column must hold each listed
    // value, and technical is found in S1 alone.
    QCOMPARE(ids(reply), QStringList {QStringLiteral("S1")});
    reply = get("/rest/v1/school?select=id&categories=cd.%7Bgeneral%7D");
    // Here the column may hold nothing beyond the list. S1 also has technical, so S2 remains.
    QCOMPARE(ids(reply), QStringList {QStringLiteral("S2")});
    reply = get("/rest/v1/school?select=id&categories=ov.%7Bx,general%7D&order=id");
    QCOMPARE(ids(reply), (QStringList {QStringLiteral("S1"), QStringLiteral("S2")}));

    reply = get("/rest/v1/student?select=id,nowhere(id)");
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("PGRST200"));
}

// A name before a single colon renames the key; a double colon after the column casts the value.
// is_active is stored as 1 and comes out as the boolean true, while the text cast gives the string
// 1.
void TestBackendRest::castsAndAliases()
{
    const Reply reply
        = get("/rest/v1/role_assignment?select=given:role,active:is_active,flag:is_active::text&id=eq.ra1");
    QCOMPARE(reply.body, std::string(R"([{"given":"teacher","active":true,"flag":"1"}])"));
}

void TestBackendRest::insertsAndReturnsRepresentation()
{
    Reply reply = m_server->send("POST", "/rest/v1/mark",
        R"({"id":"m1","school_id":"S1","assessment_id":"as1","student_id":"st1","score":12.5,"version":0})", m_token);
    // Without a Prefer header, a successful insert answers with a status and no body.
    QCOMPARE(reply.status, 201);
    QVERIFY(reply.body.empty());

    // The columns parameter fixes which keys are taken from each object. m3 has no score, so it
    // becomes null, and its remark is not listed, so absent is ignored. Two objects with different
    // keys pass here for that reason; without columns the difference gives PGRST102 in
    // writeErrors.
    reply = m_server->send("POST",
        "/rest/v1/mark?columns=\"id\",\"school_id\",\"assessment_id\",\"score\"&select=id,score,remark",
        R"([{"id":"m2","school_id":"S1","assessment_id":"as1","score":8},)"
        R"({"id":"m3","school_id":"S1","assessment_id":"as1","remark":"absent"}])",
        m_token, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 201);
    // The integer 8 comes back as 8.0, which matters because the comparison is on text.
    QCOMPARE(
        reply.body, std::string(R"([{"id":"m2","score":8.0,"remark":null},{"id":"m3","score":null,"remark":null}])"));

    // Defaults fill what the body leaves out: a generated id and the creation time.
    reply = m_server->send("POST", "/rest/v1/audit_log?select=id,created_at", R"({"action":"sign_in"})", m_token,
        {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    QCOMPARE(reply.status, 201);
    // A UUID written with hyphens has 36 characters.
    QCOMPARE(reply.object().value(QLatin1String("id")).toString().size(), 36);
    QVERIFY(reply.object().value(QLatin1String("created_at")).toString().endsWith(QLatin1String("+00:00")));
}

void TestBackendRest::upsertOnNamedConflictTarget()
{
    // These three columns together form a unique key. Each post to this path repeats the same key
    // with a different platform, so platform shows which one was stored.
    const std::string path = "/rest/v1/legal_consent?on_conflict=auth_user_id,document,version&select=platform";
    const httplib::Headers merge {{"Prefer", "resolution=merge-duplicates,return=representation"}};
    Reply reply = m_server->send("POST", path,
        R"([{"auth_user_id":"u9","document":"terms","version":"1","platform":"Desktop"}])", m_token, merge);
    QCOMPARE(reply.status, 201);
    reply = m_server->send("POST", path,
        R"([{"auth_user_id":"u9","document":"terms","version":"1","platform":"Laptop"}])", m_token, merge);
    QCOMPARE(reply.status, 200); // every row was an update
    QCOMPARE(reply.body, std::string(R"([{"platform":"Laptop"}])"));

    reply = m_server->send("POST", path,
        R"([{"auth_user_id":"u9","document":"terms","version":"1","platform":"Tablet"}])", m_token,
        {{"Prefer", "resolution=ignore-duplicates,return=representation"}});
    // A skipped duplicate is not part of the representation, so the array is empty although a row
    // with that key exists.
    QCOMPARE(reply.body, std::string("[]"));
    reply = get("/rest/v1/legal_consent?select=platform&auth_user_id=eq.u9", {{"Prefer", "count=exact"}});
    // Laptop and not Tablet, in one row: the merge changed the row in place and the ignored post
    // left it alone. The row has to stay, because writeErrors posts its key again.
    QCOMPARE(reply.body, std::string(R"([{"platform":"Laptop"}])"));

    reply = m_server->send("POST", "/rest/v1/legal_consent?on_conflict=platform",
        R"({"auth_user_id":"u9","document":"terms","version":"2","platform":"x"})", m_token,
        {{"Prefer", "resolution=merge-duplicates"}});
    // No unique constraint covers platform alone, so the conflict target itself is refused, even
    // though version 2 would not clash with the stored row.
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("42P10"));
}

// A filter that matches no row is no error for a write. The Prefer header decides the form of the
// answer: 204 by default, or 200 with an empty array when the rows are asked for.
void TestBackendRest::updateAndDeleteMatchingNothing()
{
    Reply reply = m_server->send("PATCH", "/rest/v1/student?id=eq.nobody", R"({"status":"left"})", m_token);
    QCOMPARE(reply.status, 204);
    reply = m_server->send("PATCH", "/rest/v1/student?id=eq.nobody", R"({"status":"left"})", m_token,
        {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, std::string("[]"));
    reply = m_server->send("DELETE", "/rest/v1/student?id=eq.nobody", {}, m_token);
    QCOMPARE(reply.status, 204);
}

void TestBackendRest::updateAndDeleteReturnRows()
{
    // Seeded through SQL, so this test does not depend on an earlier insert. The starting score 4
    // differs from the patched 15.5, which lets later checks tell old from new.
    m_server->sql(
        "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m9', 'S1', 'as1', 'st2', 4)");
    Reply reply = m_server->send("PATCH", "/rest/v1/mark?id=eq.m9&select=id,score",
        R"({"score":15.5,"remark":"re-sat"})", m_token, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    // The select list trims the reply, not the write: remark is stored although it is not
    // returned, as the DELETE below shows.
    QCOMPARE(reply.body, std::string(R"([{"id":"m9","score":15.5}])"));

    reply = m_server->send(
        "DELETE", "/rest/v1/mark?id=eq.m9&select=remark", {}, m_token, {{"Prefer", "return=representation"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, std::string(R"([{"remark":"re-sat"}])"));
    QCOMPARE(get("/rest/v1/mark?id=eq.m9").body, std::string("[]"));

    // The school's recycle bin keeps a copy of the deleted row.
    reply = get("/rest/v1/deleted_record?select=school_id,row_id,row_data&table_name=eq.mark");
    // No other function here deletes a mark, so m9 gives the single entry. A test that deletes one
    // earlier would break this count.
    QCOMPARE(reply.array().size(), 1);
    const QJsonObject kept = reply.array().first().toObject();
    QCOMPARE(kept.value(QLatin1String("school_id")).toString(), QStringLiteral("S1"));
    // row_data arrives as a JSON object, not as text, and holds the last state, 15.5, instead of
    // the seeded 4.
    QCOMPARE(kept.value(QLatin1String("row_data")).toObject().value(QLatin1String("score")).toDouble(), 15.5);
}

// Failing reads stand beside failing writes, since both answer with the same kind of error object.
// Codes such as 23505 are SQLSTATE values known from PostgreSQL; the PGRST codes concern the
// request or the schema lookup.
void TestBackendRest::writeErrors_data()
{

    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The row for a key of several columns relies on the consent that upsertOnNamedConflictTarget
    // leaves; run alone, it would insert the row and get 201. pg_user is a system view in
    // PostgreSQL, yet it is reported as missing like an unknown table.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        const char* body;
        int status;
        const char* code;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"unique violation", "POST", "/rest/v1/student", R"({"id":"st1","school_id":"S1"})", 409, "23505", "duplicate key value violates unique constraint \"student_pkey\""},
        {"unique key of several columns", "POST", "/rest/v1/legal_consent", R"({"auth_user_id":"u9","document":"terms","version":"1"})", 409, "23505", "duplicate key value violates unique constraint \"legal_consent_auth_user_id_document_version_key\""},
        {"unknown column in the body", "POST", "/rest/v1/student", R"({"id":"x","shoe_size":44})", 400, "PGRST204", "Could not find the 'shoe_size' column of 'student' in the schema cache"},
        {"unknown column in a patch", "PATCH", "/rest/v1/student?id=eq.st1", R"({"shoe_size":44})", 400, "PGRST204", ""},
        {"unknown table", "GET", "/rest/v1/pg_user", "", 404, "PGRST205", "Could not find the table 'public.pg_user' in the schema cache"},
        {"unknown column in select", "GET", "/rest/v1/student?select=id,shoe_size", "", 400, "42703", "column student.shoe_size does not exist"},
        {"wrong type", "GET", "/rest/v1/student?enrolment_year=eq.abc", "", 400, "22P02", ""},
        {"null id", "POST", "/rest/v1/student", R"({"id":null})", 400, "23502", ""},
        {"keys that differ", "POST", "/rest/v1/mark", R"([{"id":"a"},{"remark":"b"}])", 400, "PGRST102", "All object keys must match"},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.method) << QString::fromLatin1(c.path)
                              << QString::fromLatin1(c.body) << c.status << QString::fromLatin1(c.code)
                              << QString::fromLatin1(c.message);
}

void TestBackendRest::writeErrors()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const Reply reply = m_server->send(method.toStdString(), path.toStdString(), body.toStdString(), m_token);
    QCOMPARE(reply.status, status);
    const QJsonObject error = reply.object();
    QCOMPARE(error.value(QLatin1String("code")).toString(), code);
    // Both keys must be present even where their value is null, so a client can rely on the shape
    // of an error.
    QVERIFY(error.contains(QLatin1String("details")) && error.contains(QLatin1String("hint")));
    if (!message.isEmpty())
        QCOMPARE(error.value(QLatin1String("message")).toString(), message);
    // The path keeps this check to the student row; the consent row has the same code but a key of
    // other columns.
    if (code == QLatin1String("23505") && path.endsWith(QLatin1String("student")))
        QCOMPARE(error.value(QLatin1String("details")).toString(), QStringLiteral("Key (id)=(st1) already exists."));
}

void TestBackendRest::badInputKeepsServing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Where the text lands decides the answer. An unquoted semicolon breaks the select grammar,
    // PGRST100; inside quotes the whole text is one column name that does not exist, 42703. As a
    // filter value it is valid input: id is compared with x' OR '1'='1, no student has that id,
    // and the reply is an empty array with status 200.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        const char* body;
        int status;
        const char* code; // empty: an empty answer is expected
    };
    // clang-format off
    const Case cases[] = {
        {"SQL in select", "GET", "student?select=id;drop%20table%20student", "", 400, "PGRST100"},
        {"SQL in a quoted column name", "GET", "student?select=%22id;%20drop%20table%20student;--%22", "", 400, "42703"},
        {"SQL in a filter column", "GET", "student?id%3B--=eq.1", "", 400, "PGRST100"},
        {"SQL in a filter value", "GET", "student?id=eq.x'%20OR%20'1'%3D'1", "", 200, ""},
        {"SQL in order", "GET", "student?order=id;delete", "", 400, "PGRST100"},
        {"filter without operator", "GET", "student?first_name=Bruno", "", 400, "PGRST100"},
        {"unknown operator", "GET", "student?first_name=near.Bruno", "", 400, "PGRST100"},
        {"unbalanced logic tree", "GET", "student?or=(id.eq.1", "", 400, "PGRST100"},
        {"limit that is not a number", "GET", "student?limit=ten", "", 400, "PGRST100"},
        {"body that is not JSON", "POST", "mark", "{\"id\": ", 400, "PGRST102"},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.method)
                              << QStringLiteral("/rest/v1/") + QString::fromLatin1(c.path) << QByteArray(c.body)
                              << c.status << QString::fromLatin1(c.code);
    // Well-formed JSON, so the size is refused and not the syntax: 10 * 1024 * 1024 = 10,485,760
    // letters plus four characters of brackets and quotes.
    QByteArray huge = "[\"";
    huge += QByteArray(10 * 1024 * 1024, 'x');
    huge += "\"]";
    QTest::newRow("10 MB of JSON") << QStringLiteral("POST") << QStringLiteral("/rest/v1/mark") << huge << 413
                                   << QStringLiteral("54000");
}

void TestBackendRest::badInputKeepsServing()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Reply reply = m_server->send(method.toStdString(), path.toStdString(), body.toStdString(), m_token);
    QCOMPARE(reply.status, status);
    if (code.isEmpty())
        QCOMPARE(reply.body, std::string("[]"));
    else
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(), code);
    // The table is still there and the server still answers.
    const Reply after = get("/rest/v1/student?select=id", {{"Prefer", "count=exact"}});
    // Asked after each data row, so a failure points to the input that did the damage. The count
    // must still be five, which also means that no earlier test may add or remove a student.
    QCOMPARE(after.status, 200);
    QCOMPARE(QString::fromStdString(after.header("Content-Range")), QStringLiteral("0-4/5"));
}

void TestBackendRest::remoteProcedures()
{
    // The body names no person, so the function has to find the caller through the token.
    Reply reply = m_server->send("POST", "/rest/v1/rpc/record_activity", "{}", m_token);
    QCOMPARE(reply.status, 204);
    reply = get("/rest/v1/person?select=last_seen_at&id=eq.p-ops");
    // The seed sets no last_seen_at for p-ops; after the call there must be one.
    QVERIFY(!reply.array().first().toObject().value(QLatin1String("last_seen_at")).toString().isEmpty());

    reply = m_server->send("POST", "/rest/v1/rpc/drop_everything", R"({"p_ids":[]})", m_token);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("PGRST202"));
    // The message lists the argument names sent in the body, here p_ids, without their values.
    QCOMPARE(reply.object().value(QLatin1String("message")).toString(),
        QStringLiteral("Could not find the function public.drop_everything(p_ids) in the schema cache"));
    reply = m_server->send("POST", "/rest/v1/rpc/record_activity", R"({"unexpected":1})", m_token);
    // record_activity exists, as the first call showed, but a function is looked up by its name
    // and argument names together, so an unexpected argument gives 404 and not 400.
    QCOMPARE(reply.status, 404);
}

// Creates a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendRest)
#include "test_backend_rest.moc"

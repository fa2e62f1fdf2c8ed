// What the client writes on the wire for table, procedure and storage calls, and how it reads refusals.
#include "core/session/backend_client.h"
#include "core/session/backend_error.h"
#include "core/session/session_store.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace quillora::session;

using Build = std::function<TableQuery(BackendClient&)>;
// Makes the function type known to QVariant, so that a data column can hold a lambda that builds
// the query.
Q_DECLARE_METATYPE(Build)

class TestSessionRequests : public QObject {
    Q_OBJECT

    BackendClient m_client {
        BackendConfig {QUrl(u"http://127.0.0.1:54321"_s), u"public-key"_s}, std::make_shared<InMemorySessionStore>()};

private Q_SLOTS:
    void tableRequest_data();
    void tableRequest();
    void storageUpload();
    void storagePathThatClimbsOutIsRefused_data();
    void storagePathThatClimbsOutIsRefused();
    void restError_data();
    void restError();
    void storageError_data();
    void storageError();
    void authError_data();
    void authError();
};

// Each row has a function that builds a query and the request expected from it: method, target,
// Prefer header and body. An empty prefer or body means that part must be absent.
void TestSessionRequests::tableRequest_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<QByteArray>("body");

    const QByteArray none;
    // The blanks after the commas are dropped, while commas, colon and parentheses stay unescaped
    // because they are part of the select syntax. A boolean is written as true.
    QTest::newRow("select with embed, white space dropped")
        << Build([](BackendClient& c) {
               return c.from(u"role_assignment"_s)
                   .select(u"role, school:school_id(id, name, school_code)"_s)
                   .eq(u"person_id"_s, u"p-1"_s)
                   .eq(u"is_active"_s, true);
           })
        << QByteArray("GET")
        << QByteArray("/rest/v1/role_assignment?select=role,school:school_id(id,name,school_code)"
                      "&person_id=eq.p-1&is_active=eq.true")
        << none << none;
    // Checks how values turn into text: 12.5 keeps its fraction, the date becomes 2024-09-01 and
    // -3 keeps its sign. The parameters keep the order of the calls.
    QTest::newRow("comparisons")
        << Build([](BackendClient& c) {
               return c.from(u"mark"_s)
                   .select()
                   .neq(u"status"_s, u"void"_s)
                   .gt(u"score"_s, 12.5)
                   .gte(u"n"_s, 1)
                   .lt(u"day"_s, QDate(2024, 9, 1))
                   .lte(u"m"_s, -3);
           })
        << QByteArray("GET")
        << QByteArray("/rest/v1/mark?select=*&status=neq.void&score=gt.12.5&n=gte.1&day=lt.2024-09-01&m=lte.-3") << none
        << none;
    // A bare + in a query can be read as a space, so it must go out as %2B. The é becomes its two
    // UTF-8 bytes, %C3%A9.
    QTest::newRow("reserved characters are escaped, + included")
        << Build([](BackendClient& c) { return c.from(u"person"_s).eq(u"name"_s, u"a+b & c=d #é"_s); })
        << QByteArray("GET") << QByteArray("/rest/v1/person?name=eq.a%2Bb%20%26%20c%3Dd%20%23%C3%A9") << none << none;
    // The star is left as it is and the percent sign becomes %25. A null QVariant gives is.null,
    // and not_ puts not. in front of the operator it is given.
    QTest::newRow("patterns, is and not")
        << Build([](BackendClient& c) {
               return c.from(u"person"_s)
                   .ilike(u"full_name"_s, u"*ann*"_s)
                   .like(u"email"_s, u"%@x.cm"_s)
                   .is(u"deleted_at"_s, QVariant())
                   .is(u"is_active"_s, true)
                   .not_(u"status"_s, u"eq", u"withdrawn"_s);
           })
        << QByteArray("GET")
        << QByteArray("/rest/v1/person?full_name=ilike.*ann*&email=like.%25%40x.cm&deleted_at=is.null"
                      "&is_active=is.true&status=not.eq.withdrawn")
        << none << none;
    QTest::newRow("in quotes text items and escapes quotes and backslashes")
        << Build([](BackendClient& c) {
               return c.from(u"student"_s)
                   .in(u"id"_s, {u"a,b"_s, u"c\"d\\"_s, 3})
                   .not_(u"status"_s, u"in", QVariantList {u"x"_s});
           })
        << QByteArray("GET")
        << QByteArray("/rest/v1/student?id=in.(%22a,b%22,%22c%5C%22d%5C%5C%22,3)&status=not.in.(%22x%22)") << none
        << none;
    // or_ adds the parentheses around the conditions itself. With a table name the parameter
    // becomes school.or, so it stands beside the first one and does not replace it.
    QTest::newRow("or, also on an embedded table") << Build([](BackendClient& c) {
        return c.from(u"person"_s).or_(u"age.lt.18,name.is.null"_s).or_(u"name.eq.A"_s, u"school"_s);
    }) << QByteArray("GET") << QByteArray("/rest/v1/person?or=(age.lt.18,name.is.null)&school.or=(name.eq.A)")
                                                   << none << none;
    // Repeated order() calls on one table join into a single parameter in call order, since each
    // later key only breaks ties of the earlier ones. Keys and limits for an embedded table go
    // into parameters with its name in front.
    QTest::newRow("order descending with empty values last unless asked, several keys")
        << Build([](BackendClient& c) {
               return c.from(u"notification"_s)
                   .order(u"created_at"_s)
                   .order(u"title"_s, {.ascending = true, .nullsFirst = true})
                   .order(u"name"_s, {.ascending = true, .referencedTable = u"school"_s})
                   .limit(1, u"school"_s);
           })
        << QByteArray("GET")
        << QByteArray("/rest/v1/notification?order=created_at.desc.nullslast,title.asc.nullsfirst"
                      "&school.order=name.asc.nullslast&school.limit=1")
        << none << none;
    // Both ends of the range are included, so 20 to 39 means offset 20 and a limit of 39 - 20 + 1
    // = 20 rows.
    QTest::newRow("range is offset and limit, exact count")
        << Build([](BackendClient& c) { return c.from(u"payment"_s).select(u"id"_s).range(20, 39).count(); })
        << QByteArray("GET") << QByteArray("/rest/v1/payment?select=id&offset=20&limit=20") << QByteArray("count=exact")
        << none;
    // HEAD asks for the headers alone, so the count can be had without any rows. No select
    // parameter is added on its own.
    QTest::newRow("count only") << Build([](BackendClient& c) { return c.from(u"payment"_s).count().head(); })
                                << QByteArray("HEAD") << QByteArray("/rest/v1/payment") << QByteArray("count=exact")
                                << none;
    // Without select() no Prefer header asks for the row back. The null school_id has to stay in
    // the body, because leaving the key out would not say the same thing.
    QTest::newRow("insert one row, nothing back") << Build([](BackendClient& c) {
        return c.from(u"audit_log"_s).insert(QJsonObject {{u"action"_s, u"sign_in"_s}, {u"school_id"_s, QJsonValue()}});
    }) << QByteArray("POST") << QByteArray("/rest/v1/audit_log")
                                                  << none << QByteArray(R"({"action":"sign_in","school_id":null})");
    // The first row has no b, so the columns parameter lists the union of all keys, a and b.
    // QJsonObject keeps its keys sorted, which is why the second row is written with a before b.
    QTest::newRow("insert rows names every column, rows back") << Build([](BackendClient& c) {
        return c.from(u"mark"_s)
            .insert(QJsonArray {QJsonObject {{u"a"_s, 1}}, QJsonObject {{u"b"_s, 2}, {u"a"_s, 3}}})
            .select();
    }) << QByteArray("POST") << QByteArray("/rest/v1/mark?columns=%22a%22,%22b%22&select=*")
                                                               << QByteArray("return=representation")
                                                               << QByteArray(R"([{"a":1},{"a":3,"b":2}])");
    // The blank after the first comma in onConflict is removed. Merging is the default way to
    // treat a duplicate.
    QTest::newRow("upsert on a named conflict target") << Build([](BackendClient& c) {
        return c.from(u"legal_consent"_s)
            .upsert(QJsonObject {{u"document"_s, u"terms"_s}}, {.onConflict = u"auth_user_id, document,version"_s});
    }) << QByteArray("POST") << QByteArray("/rest/v1/legal_consent?on_conflict=auth_user_id,document,version")
                                                       << QByteArray("resolution=merge-duplicates")
                                                       << QByteArray(R"({"document":"terms"})");
    // Three wishes share one Prefer header, joined by commas in a fixed order that the comparison
    // relies on. Setting defaultToNull to false is what adds missing=default.
    QTest::newRow("upsert ignoring duplicates, defaults for absent keys, rows back")
        << Build([](BackendClient& c) {
               return c.from(u"fee_charge"_s)
                   .upsert(QJsonObject {{u"id"_s, u"f1"_s}}, {.ignoreDuplicates = true, .defaultToNull = false})
                   .select(u"id"_s);
           })
        << QByteArray("POST") << QByteArray("/rest/v1/fee_charge?select=id")
        << QByteArray("resolution=ignore-duplicates,return=representation,missing=default")
        << QByteArray(R"({"id":"f1"})");
    // The filter is added after update() and ends up in the target, not in the body. It is what
    // confines the change to the row s1.
    QTest::newRow("update by id") << Build([](BackendClient& c) {
        return c.from(u"school"_s).update({{u"default_language"_s, u"fr"_s}}).eq(u"id"_s, u"s1"_s);
    }) << QByteArray("PATCH") << QByteArray("/rest/v1/school?id=eq.s1")
                                  << none << QByteArray(R"({"default_language":"fr"})");
    // As with insert, calling select() after the change is what adds return=representation. A
    // DELETE has no body.
    QTest::newRow("delete with rows back")
        << Build([](BackendClient& c) { return c.from(u"notification"_s).remove().eq(u"id"_s, 7).select(); })
        << QByteArray("DELETE") << QByteArray("/rest/v1/notification?id=eq.7&select=*")
        << QByteArray("return=representation") << none;
    QTest::newRow("remote procedure with arguments") << Build([](BackendClient& c) {
        return c.rpc(u"restore_deleted"_s, {{u"p_ids"_s, QJsonArray {u"a"_s}}});
    }) << QByteArray("POST") << QByteArray("/rest/v1/rpc/restore_deleted")
                                                     << none << QByteArray(R"({"p_ids":["a"]})");
    // With no arguments the body is still an empty JSON object. Here select() just narrows the
    // result and adds no Prefer header, unlike on insert, upsert and delete.
    QTest::newRow("remote procedure without arguments, filtered result")
        << Build([](BackendClient& c) { return c.rpc(u"org_top_students"_s).select(u"id"_s).limit(5); })
        << QByteArray("POST") << QByteArray("/rest/v1/rpc/org_top_students?select=id&limit=5") << none
        << QByteArray("{}");
}

// Compares the finished request without sending it, so nothing has to listen on the address given
// to m_client.
void TestSessionRequests::tableRequest()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, prefer);
    QFETCH(QByteArray, body);

    // The client is passed in at this point because the rows are created as data and hold only the
    // recipe for the query.
    const HttpRequest request = build(m_client).request();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target(), target);
    // A header that is not set reads as an empty byte array, so the same line checks both presence
    // and absence.
    QCOMPARE(request.header("Prefer"), prefer);
    QCOMPARE(request.body, body);
    // The content type goes with the body: a request without one must not name a type.
    QCOMPARE(request.header("Content-Type"), body.isEmpty() ? QByteArray() : QByteArray("application/json"));
    QCOMPARE(request.url.host(), u"127.0.0.1"_s);
    QCOMPARE(request.url.port(), 54321);
}

// The leading slash is dropped, the slash between folder and file stays a separator, and the blank
// and the é are escaped within their segments.
void TestSessionRequests::storageUpload()
{
    const HttpRequest request
        = m_client.storage(u"avatars"_s)
              .uploadRequest(u"/user 1/pé.png"_s, "bytes", {.contentType = u"image/png"_s, .upsert = true});
    // Replacing an existing object does not change the method: the request stays a POST and
    // x-upsert carries the wish.
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target(), QByteArray("/storage/v1/object/avatars/user%201/p%C3%A9.png"));
    // No cache time is passed in the options, so this is the default of one hour.
    QCOMPARE(request.header("Cache-Control"), QByteArray("max-age=3600"));
    QCOMPARE(request.header("x-upsert"), QByteArray("true"));
    QCOMPARE(request.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(request.body, QByteArray("bytes"));
}

// Paths that must be refused while the request is being built, before anything could be sent.
void TestSessionRequests::storagePathThatClimbsOutIsRefused_data()
{
    QTest::addColumn<QString>("path");
    // The first .. cancels a, and the second would climb out of the bucket.
    QTest::newRow("parent") << u"a/../../secret"_s;
    QTest::newRow("dot") << u"./x"_s;
    // Nothing is left as an object name once the slashes are taken away.
    QTest::newRow("empty") << u"//"_s;
    // The _s literal takes its length from the compiler, so the string has three characters and is
    // not cut off at the NUL.
    QTest::newRow("nul") << u"a\u0000b"_s;
}

void TestSessionRequests::storagePathThatClimbsOutIsRefused()
{
    QFETCH(QString, path);
    try {
        (void)m_client.storage(u"avatars"_s).uploadRequest(path, "x", {});
        // Reached only if uploadRequest() did not throw. QFAIL then ends the test function.
        QFAIL("the path was accepted");
    } catch (const StorageException& error) {
        QCOMPARE(error.code(), u"InvalidKey"_s);
    }
}

// Bodies as the table service or something in front of it may send them, each with the fields
// expected after decoding. A field that is null or absent is expected as an empty string.
void TestSessionRequests::restError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("hint");

    // The body is written as two raw strings that the compiler joins. The escaped quotes around
    // t_pkey have to come out as plain quotes in the message.
    QTest::newRow("unique violation")
        << 409
        << QByteArray(R"({"code":"23505","message":"duplicate key value violates unique constraint \"t_pkey\"",)"
                      R"("details":"Key (id)=(1) already exists.","hint":null})")
        << u"23505"_s << u"duplicate key value violates unique constraint \"t_pkey\""_s
        << u"Key (id)=(1) already exists."_s << QString();
    QTest::newRow("singular") << 406
                              << QByteArray(
                                     R"({"code":"PGRST116","message":"Cannot coerce the result to a single JSON )"
                                     R"(object","details":"The result contains 0 rows","hint":null})")
                              << u"PGRST116"_s << u"Cannot coerce the result to a single JSON object"_s
                              << u"The result contains 0 rows"_s << QString();
    // With no code in the body the code stays empty. The HTTP status is not put in its place, and
    // is still to be had from status().
    QTest::newRow("gateway without code")
        << 401 << QByteArray(R"({"message":"Invalid API key","hint":"Double check your key"})") << QString()
        << u"Invalid API key"_s << QString() << u"Double check your key"_s;
    // Details are usually text. An object is turned into compact JSON, so details() can remain a
    // string.
    QTest::newRow("details as an object") << 400 << QByteArray(R"({"code":"P0001","message":"m","details":{"a":1}})")
                                          << u"P0001"_s << u"m"_s << u"{\"a\":1}"_s << QString();
    // A body that does not parse as JSON becomes the message as it stands, so the text of a proxy
    // is not lost.
    QTest::newRow("not JSON") << 502 << QByteArray("Bad Gateway") << QString() << u"Bad Gateway"_s << QString()
                              << QString();
    // With nothing to quote, the message is made from the status, so it is not empty.
    QTest::newRow("empty") << 503 << QByteArray() << QString() << u"HTTP status 503"_s << QString() << QString();
}

// QTEST compares with the column of that name in the current row. The status is passed straight
// through and not taken from the body.
void TestSessionRequests::restError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const RestException error = decodeRestError(status, body);
    QTEST(error.code(), "code");
    QTEST(error.message(), "message");
    QTEST(error.details(), "details");
    QTEST(error.hint(), "hint");
    QCOMPARE(error.status(), status);
}

// The status on the wire and the one in the body can differ. The effectiveStatus column holds the
// one a caller should act on.
void TestSessionRequests::storageError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("statusCode");
    QTest::addColumn<int>("effectiveStatus");
    QTest::addColumn<QString>("message");

    // The reply says 400 and the body says "404", as a string. The effective status is then the
    // number 404, while status() still gives 400.
    QTest::newRow("missing object, real status in the body")
        << 400
        << QByteArray(R"({"statusCode":"404","code":"NoSuchKey","error":"not_found","message":"Object not found"})")
        << u"NoSuchKey"_s << u"404"_s << 404 << u"Object not found"_s;
    QTest::newRow("duplicate") << 400
                               << QByteArray(R"({"statusCode":"409","code":"Duplicate","error":"Duplicate",)"
                                             R"("message":"The resource already exists"})")
                               << u"Duplicate"_s << u"409"_s << 409 << u"The resource already exists"_s;
    // The body has an error field but no code, and the code is expected empty: the text
    // Unauthorized is not taken over in its place.
    QTest::newRow("refused by policy") << 403
                                       << QByteArray(R"({"statusCode":"403","error":"Unauthorized","message":"new row )"
                                                     R"(violates row-level security policy"})")
                                       << QString() << u"403"_s << 403
                                       << u"new row violates row-level security policy"_s;
    // With no body there is no statusCode either, so the effective status falls back to the 500 of
    // the reply.
    QTest::newRow("server fault without body")
        << 500 << QByteArray() << QString() << QString() << 500 << u"HTTP status 500"_s;
}

void TestSessionRequests::storageError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const StorageException error = decodeStorageError(status, body);
    QTEST(error.code(), "code");
    QTEST(error.statusCode(), "statusCode");
    QTEST(error.effectiveStatus(), "effectiveStatus");
    QTEST(error.message(), "message");
    QCOMPARE(error.status(), status);
}

// The sign-in service has several body shapes for errors, and all of them must lead to the same
// code and message. The header column is the error code sent beside the body, empty when there is
// none.
void TestSessionRequests::authError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<bool>("retryable");

    QTest::newRow("current shape") << 400 << QByteArray("invalid_credentials")
                                   << QByteArray(
                                          R"({"code":"invalid_credentials","message":"Invalid login credentials"})")
                                   << u"invalid_credentials"_s << u"Invalid login credentials"_s << QStringList()
                                   << false;
    // The code has to come from the body when the header gives none.
    QTest::newRow("current shape without the header")
        << 422 << QByteArray() << QByteArray(R"({"code":"user_already_exists","message":"User already registered"})")
        << u"user_already_exists"_s << u"User already registered"_s << QStringList() << false;
    // Here code is the number 400 and not a name, so the name has to be read from error_code and
    // the text from msg.
    QTest::newRow("legacy shape") << 400 << QByteArray()
                                  << QByteArray(R"({"code":400,"error_code":"refresh_token_already_used",)"
                                                R"("msg":"Invalid Refresh Token: Already Used"})")
                                  << u"refresh_token_already_used"_s << u"Invalid Refresh Token: Already Used"_s
                                  << QStringList() << false;
    // This shape has neither code nor message. The pair error and error_description takes their
    // place.
    QTest::newRow("OAuth shape") << 400 << QByteArray()
                                 << QByteArray(
                                        R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})")
                                 << u"invalid_grant"_s << u"Invalid Refresh Token"_s << QStringList() << false;
    // The reasons sit in a nested object named like the code itself, and their order is kept. In
    // the other rows the list is empty.
    QTest::newRow("weak password")
        << 422 << QByteArray("weak_password")
        << QByteArray(R"({"code":"weak_password","message":"Password should be at least 6 characters.",)"
                      R"("weak_password":{"reasons":["length","characters"]}})")
        << u"weak_password"_s << u"Password should be at least 6 characters."_s
        << QStringList {u"length"_s, u"characters"_s} << false;
    // The one row that may be tried again: a 500 says the server failed, while the 400 and 422
    // rows would be refused in the same way once more.
    QTest::newRow("server fault") << 500 << QByteArray()
                                  << QByteArray(R"({"code":"unexpected_failure","message":"boom","error_id":"x"})")
                                  << u"unexpected_failure"_s << u"boom"_s << QStringList() << true;
}

// Checks the decoder alone. How the client acts on isRetryable() during a refresh is covered by
// the tests against the scripted server.
void TestSessionRequests::authError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);
    const AuthException error = decodeAuthError(status, header, body);
    QTEST(error.code(), "code");
    QTEST(error.message(), "message");
    QTEST(error.weakPasswordReasons(), "reasons");
    QTEST(error.isRetryable(), "retryable");
    QCOMPARE(error.status(), status);
}

QTEST_GUILESS_MAIN(TestSessionRequests)
#include "test_session_requests.moc"

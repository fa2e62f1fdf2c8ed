// What belongs to one school, one account or one server alone: colleagues' staff records written only by those
// who administer staff, a school's code and short name unique and changed by operators, its papers inside its own
// folder, upserts checked before their key is looked up and another school's key taken as any is, a restored record's
// sign-in code never shared, a sign-in phone of one account, wrong claim answers counted in the store, and one server
// per data folder.
#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"
#include "settings.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <stdexcept>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

const char* const actors[] = {"principal", "vice", "accountant", "teacher", "colleague", "rival", "operator"};

QString codeOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("code")).toString();
}

} // namespace

class TestBackendSchoolRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void colleaguesRecordsAreWrittenByStaffAdministrators_data();
    void colleaguesRecordsAreWrittenByStaffAdministrators();
    void schoolCodesAndShortNames_data();
    void schoolCodesAndShortNames();
    void papersLieInTheirSchoolsFolder_data();
    void papersLieInTheirSchoolsFolder();
    void upsertsMeetTheRulesBeforeTheirKey_data();
    void upsertsMeetTheRulesBeforeTheirKey();
    void anotherSchoolsKeyIsTakenAsAnyIdIs_data();
    void anotherSchoolsKeyIsTakenAsAnyIdIs();
    void aRestoredEmploymentTakesAFreeStaffCode();
    void aSignInPhoneBelongsToOneAccount_data();
    void aSignInPhoneBelongsToOneAccount();
    void wrongClaimAnswersAreCountedInTheStore();
    void aSecondServerOnTheFolderRefusesToStart_data();
    void aSecondServerOnTheFolderRefusesToStart();

private:
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_token.at(actor), headers);
    }
    void resetSchools();

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_token;
    std::map<std::string, std::string> m_uid;
};

void TestBackendSchoolRecords::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql;
    for (const char* actor : actors) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@records.test");
        m_token[actor] = BackendFixture::token(session);
        m_uid[actor] = BackendFixture::uid(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name, phone) VALUES ('p-" + std::string(actor) + "', '"
            + m_uid[actor] + "', '" + actor + "', "
            + (std::string(actor) == "colleague" ? "'+237 677 11 22 33'" : "NULL") + ");";
    }
    sql += "INSERT INTO platform_user (id, person_id, role) VALUES ('pu', 'p-operator', 'super_admin');"
           "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
           " ('r1', 'A', 'p-principal', 'principal', 1), ('r2', 'A', 'p-vice', 'vice_principal', 1),"
           " ('r3', 'A', 'p-accountant', 'accountant', 1), ('r4', 'A', 'p-teacher', 'teacher', 1),"
           " ('r5', 'A', 'p-colleague', 'teacher', 1), ('r6', 'B', 'p-rival', 'principal', 1);"
           "INSERT INTO student (id, school_id, first_name, last_name, student_code, date_of_birth) VALUES"
           " ('st-b', 'B', 'Bea', 'Other', 'BBBBBB-STU-0001', '2012-03-04');";
    m_server->sql(sql);
    resetSchools();
}

void TestBackendSchoolRecords::resetSchools()
{
    m_server->sql("DELETE FROM school; DELETE FROM staff_employment; DELETE FROM deleted_record;"
                  "INSERT INTO school (id, name, school_code, short_name) VALUES ('A', 'School A', 'AAAAAA', NULL),"
                  " ('B', 'School B', 'BBBBBB', 'lycb');"
                  "INSERT INTO staff_employment (id, school_id, person_id, job_title, staff_code) VALUES"
                  " ('e-principal', 'A', 'p-principal', 'Principal', 'AAAAAA-STF-001'),"
                  " ('e-colleague', 'A', 'p-colleague', 'Teacher', 'AAAAAA-STF-002');");
}

// Before, any teacher rewrote or deleted a colleague's employment and person rows (deleting the principal's
// employment stopped the principal's staff code signing in).
void TestBackendSchoolRecords::colleaguesRecordsAreWrittenByStaffAdministrators_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    const QString employment = u"staff_employment?id=eq.e-colleague"_s;
    const QString principal = u"staff_employment?id=eq.e-principal"_s;
    const QString person = u"person?id=eq.p-colleague"_s;
    QTest::newRow("a teacher retitles a colleague") << "teacher"
                                                    << "PATCH" << employment << R"({"job_title":"X"})" << 403;
    QTest::newRow("a teacher deletes the principal's employment") << "teacher"
                                                                  << "DELETE" << principal << "" << 403;
    QTest::newRow("a teacher renames a colleague") << "teacher"
                                                   << "PATCH" << person << R"({"full_name":"X"})" << 403;
    QTest::newRow("a vice-principal deletes an employment") << "vice"
                                                            << "DELETE" << employment << "" << 403;
    QTest::newRow("a teacher renames themself")
        << "teacher"
        << "PATCH" << u"person?id=eq.p-teacher"_s << R"({"full_name":"Teacher T"})" << 204;
    QTest::newRow("the accountant retitles a colleague")
        << "accountant"
        << "PATCH" << employment << R"({"job_title":"Senior teacher"})" << 204;
    QTest::newRow("a vice-principal renames a colleague")
        << "vice"
        << "PATCH" << person << R"({"full_name":"Colleague C"})" << 204;
    QTest::newRow("the principal deletes an employment") << "principal"
                                                         << "DELETE" << employment << "" << 204;
}

void TestBackendSchoolRecords::colleaguesRecordsAreWrittenByStaffAdministrators()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    resetSchools();
    const Reply reply = rest(method.toStdString(), path.toStdString(), body.toStdString(), actor.toStdString());
    QCOMPARE(reply.status, status);
    if (status == 403)
        QCOMPARE(codeOf(reply), u"42501"_s);
}

// Before, a school took another school's code and mail short name, and changed its own at will.
void TestBackendSchoolRecords::schoolCodesAndShortNames_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("another school's short name") << "principal"
                                                 << R"({"short_name":" LYCB "})" << 409 << "23505";
    QTest::newRow("a first short name of its own") << "principal"
                                                   << R"({"short_name":"lyca"})" << 204 << "";
    QTest::newRow("another school's code") << "principal"
                                           << R"({"school_code":"BBBBBB"})" << 403 << "42501";
    QTest::newRow("a new code of its own") << "principal"
                                           << R"({"school_code":"ZZZZZZ"})" << 403 << "42501";
    QTest::newRow("the code it has") << "principal"
                                     << R"({"school_code":"AAAAAA","name":"A"})" << 204 << "";
    QTest::newRow("an operator gives another school's code") << "operator"
                                                             << R"({"school_code":"bbbbbb"})" << 409 << "23505";
    QTest::newRow("an operator gives a free code") << "operator"
                                                   << R"({"school_code":"ZZZZZZ"})" << 204 << "";
}

void TestBackendSchoolRecords::schoolCodesAndShortNames()
{
    QFETCH(QString, actor);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    resetSchools();
    const Reply reply = rest("PATCH", "school?id=eq.A", body.toStdString(), actor.toStdString());
    QCOMPARE(reply.status, status);
    QCOMPARE(codeOf(reply), code);
    if (status == 204)
        return;
    const Reply school = rest("GET", "school?select=school_code,short_name&id=eq.A", {}, "principal");
    QCOMPARE(text(school.array()), std::string(R"([{"school_code":"AAAAAA","short_name":null}])"));
    // Once chosen, a short name is changed by an operator only.
    if (code == u"23505" && actor == u"principal") {
        QCOMPARE(rest("PATCH", "school?id=eq.A", R"({"short_name":"lyca"})", "principal").status, 204);
        QCOMPARE(rest("PATCH", "school?id=eq.A", R"({"short_name":"lycz"})", "principal").status, 403);
        QCOMPARE(rest("PATCH", "school?id=eq.A", R"({"short_name":"lycz"})", "operator").status, 204);
    }
}

// Before, a school's paper row could point into another school's folder.
void TestBackendSchoolRecords::papersLieInTheirSchoolsFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("another school's folder") << "B/school/school_license_1.pdf" << 400;
    QTest::newRow("out through a parent segment") << "A/../B/school_license_1.pdf" << 400;
    QTest::newRow("the folder's own name only") << "A" << 400;
    QTest::newRow("a folder named like the school's") << "AB/school/x.pdf" << 400;
    QTest::newRow("its own folder") << "A/school/school_license_1.pdf" << 201;
}

void TestBackendSchoolRecords::papersLieInTheirSchoolsFolder()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const std::string body = R"({"school_id":"A","category":"school","doc_type":"school_license","storage_path":")"
        + path.toStdString() + R"("})";
    const Reply reply = rest("POST", "school_document", body, "principal");
    QCOMPARE(reply.status, status);
    if (status == 400)
        QCOMPARE(codeOf(reply), u"23514"_s);
    // Nor does an update move a paper out, even an operator's.
    if (status == 201) {
        QCOMPARE(
            rest("PATCH", "school_document?school_id=eq.A", R"({"storage_path":"B/school/x.pdf"})", "operator").status,
            400);
    }
}

// Before, an upsert told whether another school's row held its key: "ignore-duplicates" answered 201 for a key in
// use and 403 for a free one.
void TestBackendSchoolRecords::upsertsMeetTheRulesBeforeTheirKey_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("prefer");
    QTest::newRow("a key in use, duplicates ignored") << "st-b"
                                                      << "resolution=ignore-duplicates";
    QTest::newRow("a free key, duplicates ignored") << "st-free"
                                                    << "resolution=ignore-duplicates";
    QTest::newRow("a key in use, merged") << "st-b"
                                          << "resolution=merge-duplicates";
    QTest::newRow("a free key, merged") << "st-free"
                                        << "resolution=merge-duplicates";
}

void TestBackendSchoolRecords::upsertsMeetTheRulesBeforeTheirKey()
{
    QFETCH(QString, id);
    QFETCH(QString, prefer);
    const std::string body = R"({"id":")" + id.toStdString() + R"(","school_id":"B","first_name":"X","last_name":"Y"})";
    const Reply reply = rest("POST", "student", body, "principal", {{"Prefer", prefer.toStdString()}});
    QCOMPARE(reply.status, 403);
    QCOMPARE(codeOf(reply), u"42501"_s);
}

// A key another school's row holds is met as a new id is: the caller hears what an upsert of a fresh id answers,
// its rows and count included, so that nobody learns which ids another school holds (the demonstration's can be
// computed). The other school's row is never read, changed or shown, and the caller's row is not stored under its
// id; the caller's other rows are written as they would be.
void TestBackendSchoolRecords::anotherSchoolsKeyIsTakenAsAnyIdIs_data()
{
    QTest::addColumn<QString>("prefer");
    QTest::newRow("merged") << "resolution=merge-duplicates";
    QTest::newRow("merged, several rows") << "resolution=merge-duplicates";
    QTest::newRow("duplicates ignored") << "resolution=ignore-duplicates";
    QTest::newRow("merged, shown") << "resolution=merge-duplicates,return=representation";
    QTest::newRow("merged, several rows, shown and counted")
        << "resolution=merge-duplicates,return=representation,count=exact";
    QTest::newRow("merged, counted") << "resolution=merge-duplicates,count=exact";
}

void TestBackendSchoolRecords::anotherSchoolsKeyIsTakenAsAnyIdIs()
{
    QFETCH(QString, prefer);
    const bool several = QByteArray(QTest::currentDataTag()).contains("several");
    m_server->sql("DELETE FROM student WHERE id IN ('st-a', 'st-own', 'st-fresh');"
                  "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('st-a', 'A', 'Abe', 'Own');");
    const auto body = [&](const std::string& id) {
        const std::string row = R"({"id":")" + id + R"(","school_id":"A","first_name":"X","last_name":"Y"})";
        const std::string own = R"({"id":"st-own","school_id":"A","first_name":"Z","last_name":"Y"})";
        return several ? "[" + own + "," + row + "]" : row;
    };
    // The columns the caller wrote (the times of two writes differ).
    const std::string shown = "student?select=id,school_id,first_name,last_name";
    const Reply taken = rest("POST", shown, body("st-b"), "principal", {{"Prefer", prefer.toStdString()}});
    m_server->sql("DELETE FROM student WHERE id = 'st-own';");
    const Reply fresh = rest("POST", shown, body("st-fresh"), "principal", {{"Prefer", prefer.toStdString()}});
    QCOMPARE(taken.status, 201);
    QCOMPARE(taken.status, fresh.status);
    QCOMPARE(QString::fromStdString(taken.body), QString::fromStdString(fresh.body).replace(u"st-fresh"_s, u"st-b"_s));
    QCOMPARE(taken.header("Content-Range"), fresh.header("Content-Range"));
    const auto stored = [this](const char* sql) {
        return m_server->backend().database().read([&](Connection& connection) {
            return sqlText(connection.scalar(sql).value_or(SqlValue {})).value_or(std::string());
        });
    };
    QCOMPARE(stored("SELECT school_id || ' ' || first_name FROM student WHERE id = 'st-b'"), std::string("B Bea"));
    QCOMPARE(stored("SELECT count(*) FROM student WHERE id = 'st-own'"), std::string(several ? "1" : "0"));
}

// Before, a restored employment came back with a staff code handed out again meanwhile: two records signed in
// with one code.
void TestBackendSchoolRecords::aRestoredEmploymentTakesAFreeStaffCode()
{
    resetSchools();
    QCOMPARE(rest("DELETE", "staff_employment?id=eq.e-colleague", {}, "principal").status, 204);
    const Reply added = rest("POST", "staff_employment", R"({"id":"e-new","school_id":"A","person_id":"p-teacher"})",
        "principal", {{"Prefer", "return=representation"}});
    QCOMPARE(added.status, 201);
    // The deleted record's code handed out again (numbers follow the count of the school's records).
    const QString reissued = u"AAAAAA-STF-002"_s;
    m_server->sql("UPDATE staff_employment SET staff_code = 'AAAAAA-STF-002' WHERE id = 'e-new'");
    const Reply kept
        = rest("GET", "deleted_record?select=id&row_id=eq.e-colleague&restored_at=is.null", {}, "principal");
    QCOMPARE(kept.array().size(), 1);
    const Reply restored = rest("POST", "rpc/restore_deleted",
        text(QJsonObject {
            {QLatin1String("p_ids"), QJsonArray {kept.array().first().toObject().value(QLatin1String("id"))}}}),
        "principal");
    QCOMPARE(restored.object().value(QLatin1String("restored")).toInt(), 1);
    const Reply rows = rest("GET", "staff_employment?select=id,staff_code&order=id", {}, "principal");
    QSet<QString> codes;
    for (const auto& row : rows.array())
        codes.insert(row.toObject().value(QLatin1String("staff_code")).toString());
    QCOMPARE(rows.array().size(), 3);
    QCOMPARE(codes.size(), 3);
    QVERIFY(codes.contains(reissued));
}

// Before, any account set its phone to another's, and the other's phone sign-in answered "not found": on its own
// record, or by signing up as a parent with the number.
void TestBackendSchoolRecords::aSignInPhoneBelongsToOneAccount_data()
{
    QTest::addColumn<bool>("signUp"); // a parent's sign-up instead of a write of the record
    QTest::addColumn<QString>("phone");
    QTest::addColumn<int>("status");
    QTest::newRow("the same number") << false << "+237 677 11 22 33" << 409;
    QTest::newRow("without its country code") << false << "677112233" << 409;
    QTest::newRow("in other blanks") << false << "+237\u00a0677\u200b112233" << 409;
    QTest::newRow("a number of its own") << false << "+237 699 00 00 00" << 204;
    QTest::newRow("a parent signing up with the number") << true << "677 11 22 33" << 200;
}

void TestBackendSchoolRecords::aSignInPhoneBelongsToOneAccount()
{
    QFETCH(bool, signUp);
    QFETCH(QString, phone);
    QFETCH(int, status);
    if (signUp) {
        const QJsonObject session = m_server->signUp("squatter@family.test", "secret-pass",
            {{QLatin1String("account_kind"), QLatin1String("parent")},
                {QLatin1String("full_name"), QLatin1String("Squatter")}, {QLatin1String("parent_phone"), phone}});
        const Reply registered = m_server->send("POST", "/registration/complete", {}, BackendFixture::token(session));
        QCOMPARE(registered.status, status);
        // The new account is left without the number.
        const QJsonArray own
            = m_server
                  ->send("GET", "/rest/v1/person?select=phone&auth_user_id=eq." + BackendFixture::uid(session), {},
                      BackendFixture::token(session))
                  .array();
        QCOMPARE(own.size(), 1);
        QVERIFY(own.first().toObject().value(QLatin1String("phone")).isNull());
    } else {
        const Reply reply
            = rest("PATCH", "person?id=eq.p-rival", text(QJsonObject {{QLatin1String("phone"), phone}}), "rival");
        QCOMPARE(reply.status, status);
        if (status == 409)
            QCOMPARE(codeOf(reply), u"23505"_s);
    }
    const Reply login = m_server->send("POST", "/auth/resolve-login", R"({"identifier":"+237677112233"})");
    QCOMPARE(login.status, 200);
    QCOMPARE(login.object().value(QLatin1String("email")).toString(), u"colleague@records.test"_s);
}

// Wrong dates of birth count against the pupil's record in the store: neither another spelling of the code nor a
// restart of the server gives new tries. Before, a restart forgot them.
void TestBackendSchoolRecords::wrongClaimAnswersAreCountedInTheStore()
{
    const auto claim = [&](const std::string& code, const std::string& born) {
        return m_server->send("POST", "/student/signup",
            R"({"student_code":")" + code + R"(","date_of_birth":")" + born + R"(","password":"secret-pass"})");
    };
    const char* const spellings[] = {"BBBBBB-STU-0001", "bbbbbb-stu-0001", "BBBBBB\u2010STU\u20100001"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(claim(spellings[i % 3], "2012-01-0" + std::to_string(i + 1)).status, 403);
    m_server->restart();
    const Reply refused = claim("BBBBBB-STU-0001", "2012-03-04");
    QCOMPARE(refused.status, 429);
    QVERIFY(!refused.header("Retry-After").empty());
    // The count is the record's: after its window the right date claims it, and the count is gone. No count is
    // anybody's to read.
    m_server->sql("UPDATE claim_wrong_try SET first_unix = first_unix - 100000;"
                  "UPDATE rate_count SET counted_until = counted_until - 100000");
    QCOMPARE(claim("BBBBBB-STU-0001", "2012-03-04").status, 200);
    for (const char* counts : {"/rest/v1/claim_wrong_try?select=record", "/rest/v1/rate_count?select=key"})
        QCOMPARE(m_server->send("GET", counts).status, 404);
}

// Before, two servers started on one folder, each with its own memory of sessions and limits. However the folder
// is named, a second server (as `--init-demo` and `--create-operator`, which start one too) stops with a message
// naming it; once the first has ended, the folder is free again.
void TestBackendSchoolRecords::aSecondServerOnTheFolderRefusesToStart_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("the same path") << "same";
    QTest::newRow("through a symbolic link") << "link";
    QTest::newRow("with a dot segment and a trailing slash") << "dots";
    QTest::newRow("a folder whose server has ended") << "ended";
}

void TestBackendSchoolRecords::aSecondServerOnTheFolderRefusesToStart()
{
    QFETCH(QString, spelling);
    if (!m_server->backend().settings().database.empty())
        QSKIP("servers on one database share their folder (test_backend_server_processes)");
    Settings settings = m_server->backend().settings();
    settings.port = 0;
    const std::filesystem::path folder = settings.dataDir;
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const std::filesystem::path scratchPath = scratch.path().toStdString();
    if (spelling == u"link") {
        settings.dataDir = scratchPath / "alias";
        std::filesystem::create_directory_symlink(folder, settings.dataDir);
    } else if (spelling == u"dots") {
        settings.dataDir = folder / "." / "";
    } else if (spelling == u"ended") {
        settings.dataDir = scratchPath / "data";
        {
            const Backend first(settings);
        }
        const Backend again(settings);
        QCOMPARE(again.settings().dataDir, settings.dataDir);
        return;
    }
    try {
        Backend second(settings);
        QFAIL("a second server started on the same data folder");
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        QVERIFY2(message.find("in use by another quillora-backend") != std::string::npos, error.what());
        QVERIFY2(message.find(settings.dataDir.string()) != std::string::npos, error.what());
    }
    // The first one serves on.
    QCOMPARE(m_server->send("GET", "/app/version").status, 200);
}

QTEST_GUILESS_MAIN(TestBackendSchoolRecords)
#include "test_backend_school_records.moc"

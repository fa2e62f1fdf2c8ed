// The recycle bin on the server: every delete keeps a copy of its rows for the school's leadership, in one batch per
// request or per uploaded transaction, and restore_deleted puts copies back under the write rules, counting
// what could not come back. Another school, a teacher and a forged copy get nothing back.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend::testing;

namespace {

// Both parts must match: status 403 and the code 42501, PostgreSQL's insufficient_privilege. A 403
// raised for another reason does not pass.
bool refused(const Reply& reply)
{
    return reply.status == 403 && reply.object().value(QLatin1String("code")).toString() == u"42501";
}

} // namespace

// The accounts and their tokens are made once for the whole class, while init puts the pupil and
// the marks back before each test. The tests act over HTTP through rest, with the token choosing
// who is asking, and use m_server->sql for rows that must be put in place directly.
class TestBackendRecycleBin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row, so a test may
    // delete what it likes from the tables it refills.
    void init();

    void aPupilAndItsMarksComeBackTogether();
    void copiesThatCannotComeBackAreCounted();
    void onlyTheLeadershipSeesAndRestores();
    void forgedCopiesBuildNoSql();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();
    void onlyTheLeadershipUpdatesTheSchool();

private:
    // The path goes straight after /rest/v1/, so a caller passes a table with its query, or rpc/
    // and a procedure name, without a leading slash.
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& token,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, token, headers);
    }
    // The ids of the school's copies not yet restored, newest first.
    QStringList keptIds(const std::string& token, const std::string& filter = {});
    // Sends the ids in a single call and hands back the raw reply. A 200 does not mean the copies
    // came back; the caller must read restored and failed.
    Reply restore(const QStringList& ids, const std::string& token);
    // Asks as the principal, so the number covers the rows that the principal of S1 may read. It
    // stays text, which is why the tests compare it with strings such as "30".
    std::string count(const std::string& query);

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_token; // principal, proprietor, teacher, rival → token
};

void TestBackendRecycleBin::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name) VALUES ('S1', 'School One'), ('S2', 'School Two');";
    // The person ids follow the actor names, teacher becoming p-teacher, and the role assignments
    // below rely on that spelling. auth_user_id ties the person to the account just signed up.
    for (const char* actor : {"principal", "proprietor", "teacher", "rival"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@bin.test");
        m_token[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // The rival holds the same role as the principal but in S2, so a difference in what the two
    // may do comes from the school and not from the role.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'S1', 'p-principal', 'principal', 1), ('r2', 'S1', 'p-proprietor', 'proprietor', 1),"
          " ('r3', 'S1', 'p-teacher', 'teacher', 1), ('r4', 'S2', 'p-rival', 'principal', 1);");
}

void TestBackendRecycleBin::init()
{
    // Marks go before the pupil and the assessment they name, and the assessment before its
    // offering. The bin is emptied too, so a test counts its own copies alone. The school rows are
    // not reset, so a change to a school lasts into later tests.
    std::string sql = "DELETE FROM mark; DELETE FROM student; DELETE FROM deleted_record; DELETE FROM assessment;"
                      "DELETE FROM subject_offering;"
                      "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('st1', 'S1', 'Ada', 'Ngo');"
                      "INSERT INTO subject_offering (id, school_id) VALUES ('o1', 'S1');"
                      "INSERT INTO assessment (id, school_id, subject_offering_id, kind) VALUES ('as1', 'S1', 'o1', "
                      "'test');";
    // Gives m0 to m29, thirty marks of the one pupil. The remainder keeps scores from 0 to 19: m19
    // gets 19, m20 starts again at 0 and m29 gets 9.
    for (int i = 0; i < 30; ++i)
        sql += "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m" + std::to_string(i)
            + "', 'S1', 'as1', 'st1', " + std::to_string(i % 20) + ");";
    m_server->sql(sql);
}

QStringList TestBackendRecycleBin::keptIds(const std::string& token, const std::string& filter)
{
    // The filter is glued to the end of the query, so it must begin with an ampersand, as in
    // "&table_name=eq.mark". The school and restored_at conditions apply with or without it.
    const Reply reply = rest("GET",
        "deleted_record?select=id,batch_id&school_id=eq.S1&restored_at=is.null&order=deleted_at.desc.nullslast"
            + filter,
        {}, token);
    QStringList ids;
    for (const auto& row : reply.array())
        ids.append(row.toObject().value(QLatin1String("id")).toString());
    return ids;
}

Reply TestBackendRecycleBin::restore(const QStringList& ids, const std::string& token)
{
    // The ids keep their order, and an empty list is sent as an empty array rather than left out.
    QJsonArray list;
    for (const auto& id : ids)
        list.append(id);
    return rest("POST", "rpc/restore_deleted", text(QJsonObject {{QLatin1String("p_ids"), list}}), token);
}

std::string TestBackendRecycleBin::count(const std::string& query)
{
    const Reply reply = rest("GET", query, {}, m_token.at("principal"), {{"Prefer", "count=exact"}});
    const std::string range = reply.header("Content-Range");
    return range.substr(range.find('/') + 1);
}

void TestBackendRecycleBin::aPupilAndItsMarksComeBackTogether()
{
    // One uploaded transaction: the marks, then the pupil, each delete a request of its own.
    const httplib::Headers upload {{"x-upload-batch", "tx-1"}};
    const std::string& principal = m_token.at("principal");
    // The marks are deleted while their pupil still exists. Both requests carry the same
    // x-upload-batch value, which is what should join them in one batch.
    QCOMPARE(rest("DELETE", "mark?student_id=eq.st1", {}, principal, upload).status, 204);
    QCOMPARE(rest("DELETE", "student?id=eq.st1", {}, principal, upload).status, 204);
    QCOMPARE(count("student?select=id"), std::string("0"));

    const Reply kept = rest("GET", "deleted_record?select=batch_id,deleted_by,table_name,row_data&school_id=eq.S1", {},
        m_token.at("proprietor"));
    // Thirty marks and one pupil make 31 copies. They are read by the proprietor although the
    // principal deleted the rows.
    QCOMPARE(kept.array().size(), 31);
    QSet<int> batches;
    for (const auto& row : kept.array()) {
        const QJsonObject copy = row.toObject();
        // toInt turns a missing id into 0, which alone would look like one shared batch. The later
        // filter on this value must find the 31 copies again, so such a 0 would not go unnoticed.
        batches.insert(copy.value(QLatin1String("batch_id")).toInt());
        QVERIFY(!copy.value(QLatin1String("deleted_by")).toString().isEmpty());
        if (copy.value(QLatin1String("table_name")).toString() == u"student")
            QCOMPARE(copy.value(QLatin1String("row_data")).toObject().value(QLatin1String("first_name")).toString(),
                QStringLiteral("Ada"));
    }
    QCOMPARE(batches.size(), 1);

    // A later delete outside that transaction starts a batch of its own.
    m_server->sql("INSERT INTO student (id, school_id, first_name) VALUES ('st2', 'S1', 'Ben')");
    QCOMPARE(rest("DELETE", "student?id=eq.st2", {}, principal).status, 204);
    const Reply later
        = rest("GET", "deleted_record?select=batch_id&table_name=eq.student&row_id=eq.st2", {}, principal);
    QVERIFY(!batches.contains(later.array().at(0).toObject().value(QLatin1String("batch_id")).toInt()));

    // The batch filter leaves out Ben, whose copy is also in the bin by now but belongs to another
    // batch.
    const QStringList ids = keptIds(principal, "&batch_id=eq." + std::to_string(*batches.begin()));
    QCOMPARE(ids.size(), 31);
    // Pupil and marks go back in one call, because marks without their pupil are turned down. The
    // proprietor asks, which shows that restoring is not tied to whoever deleted.
    const Reply answer = restore(ids, m_token.at("proprietor"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.object().value(QLatin1String("restored")).toInt(), 31);
    QCOMPARE(answer.object().value(QLatin1String("failed")).toInt(), 0);
    QCOMPARE(count("mark?select=id&student_id=eq.st1"), std::string("30"));
    QCOMPARE(rest("GET", "student?select=first_name,last_name&id=eq.st1", {}, principal).body,
        std::string(R"([{"first_name":"Ada","last_name":"Ngo"}])"));
    // Restored copies leave the bin; asking again brings nothing back twice.
    QCOMPARE(keptIds(principal).size(), 1);
    // The same 31 ids are sent again, now by the principal. A copy already restored counts as
    // failed, and the one copy left in the bin is Ben's, which was not asked for.
    const Reply again = restore(ids, principal);
    QCOMPARE(again.object().value(QLatin1String("restored")).toInt(), 0);
    QCOMPARE(again.object().value(QLatin1String("failed")).toInt(), 31);
}

void TestBackendRecycleBin::copiesThatCannotComeBackAreCounted()
{
    const std::string& principal = m_token.at("principal");
    QCOMPARE(rest("DELETE", "mark?id=in.(m0,m1,m2)", {}, principal).status, 204);
    // Takes the 27 marks that remain, m3 to m29. With no upload header, the three deletes are
    // separate requests that share no transaction.
    QCOMPARE(rest("DELETE", "mark?student_id=eq.st1", {}, principal).status, 204);
    QCOMPARE(rest("DELETE", "student?id=eq.st1", {}, principal).status, 204);
    // The first three marks alone: their pupil is still in the bin.
    const QStringList first = keptIds(principal, "&row_id=in.(m0,m1,m2)");
    QCOMPARE(first.size(), 3);
    Reply answer = restore(first, principal);
    // The call answers with counts instead of an error, and the three copies stay in the bin: the
    // later list of marks still holds 30.
    QCOMPARE(answer.object().value(QLatin1String("restored")).toInt(), 0);
    QCOMPARE(answer.object().value(QLatin1String("failed")).toInt(), 3);
    // A new pupil took the old id: the pupil fails, and its marks then hang on the new pupil of the same id.
    m_server->sql("INSERT INTO student (id, school_id, first_name) VALUES ('st1', 'S1', 'Other')");
    answer = restore(keptIds(principal, "&table_name=eq.student"), principal);
    QCOMPARE(answer.object().value(QLatin1String("restored")).toInt(), 0);
    QCOMPARE(answer.object().value(QLatin1String("failed")).toInt(), 1);
    // The row already in the table wins: it keeps the name Other and is not overwritten by Ada's
    // copy.
    QCOMPARE(rest("GET", "student?select=first_name&id=eq.st1", {}, principal).body,
        std::string(R"([{"first_name":"Other"}])"));
    // Unknown ids count as failed beside the ones that come back.
    QStringList marks = keptIds(principal, "&table_name=eq.mark");
    QCOMPARE(marks.size(), 30);
    marks.append(QStringLiteral("no-such-copy"));
    // Sends 31 ids, 30 real and one unknown. The expected 30 and 1 show that a failing id does not
    // undo the copies restored beside it.
    answer = restore(marks, principal);
    QCOMPARE(answer.object().value(QLatin1String("restored")).toInt(), 30);
    QCOMPARE(answer.object().value(QLatin1String("failed")).toInt(), 1);
}

void TestBackendRecycleBin::onlyTheLeadershipSeesAndRestores()
{
    QCOMPARE(rest("DELETE", "mark?student_id=eq.st1", {}, m_token.at("principal")).status, 204);
    const QStringList ids = keptIds(m_token.at("principal"));
    QCOMPARE(ids.size(), 30);
    // A teacher of the school reads no copy and may not call the procedure.
    const Reply teacherRead = rest("GET", "deleted_record?select=id", {}, m_token.at("teacher"));
    // Reading and restoring refuse a teacher differently: the read succeeds with an empty list,
    // while the procedure call answers 403.
    QCOMPARE(teacherRead.status, 200);
    QCOMPARE(teacherRead.body, std::string("[]"));
    QVERIFY(refused(restore(ids, m_token.at("teacher"))));
    // The principal of another school sees nothing and brings nothing back.
    QCOMPARE(rest("GET", "deleted_record?select=id", {}, m_token.at("rival")).body, std::string("[]"));
    // The rival leads a school and so may call the procedure, hence 200 and not 403. The copies
    // belong to S1, so all 30 count as failed.
    const Reply rival = restore(ids, m_token.at("rival"));
    QCOMPARE(rival.status, 200);
    QCOMPARE(rival.object().value(QLatin1String("restored")).toInt(), 0);
    QCOMPARE(rival.object().value(QLatin1String("failed")).toInt(), 30);
    QCOMPARE(count("mark?select=id"), std::string("0"));
    // Nobody writes the bin itself.
    QVERIFY(refused(rest("POST", "deleted_record",
        R"({"batch_id":1,"school_id":"S1","table_name":"mark","row_data":{"id":"x","school_id":"S1"}})",
        m_token.at("principal"))));
}

void TestBackendRecycleBin::forgedCopiesBuildNoSql()
{
    // Copies whose table is outside the restorable ones, or whose row names another school, stay where they are.
    m_server->sql("INSERT INTO deleted_record (id, batch_id, school_id, table_name, row_id, row_data, deleted_at) "
                  "VALUES ('f1', 1, 'S1', 'role_assignment\"; DROP TABLE mark; --', 'x', '{\"id\":\"x\"}', "
                  "'2026-01-01T00:00:00+00:00'), "
                  "('f2', 1, 'S1', 'auth_user', 'y', '{\"id\":\"y\"}', '2026-01-01T00:00:00+00:00'), "
                  "('f3', 1, 'S1', 'student', 'z', '{\"id\":\"z\",\"school_id\":\"S2\",\"first_name\":\"Z\"}', "
                  "'2026-01-01T00:00:00+00:00'), "
                  "('f4', 1, 'S1', 'student', 'w', '[1,2]', '2026-01-01T00:00:00+00:00')");
    // f1 has a table name that would break out of a quoted identifier, f2 a plain name that is not
    // restorable, f3 a row naming S2 inside a copy kept for S1, and f4 an array where a row object
    // belongs.
    const Reply answer
        = restore({QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("f4")},
            m_token.at("principal"));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.object().value(QLatin1String("restored")).toInt(), 0);
    QCOMPARE(answer.object().value(QLatin1String("failed")).toInt(), 4);
    // Had the table name of f1 reached the database as SQL, the mark table would be gone. Its 30
    // rows show that it was not run.
    QCOMPARE(count("mark?select=id"), std::string("30"));
    // The rival is asked because a pupil wrongly restored into S2 would be visible to that
    // school's principal.
    QCOMPARE(rest("GET", "student?select=id&id=eq.z", {}, m_token.at("rival")).body, std::string("[]"));
}

void TestBackendRecycleBin::badArgumentsAreRefused_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("not a list") << QStringLiteral(R"({"p_ids":"abc"})") << 400;
    // One wrong element refuses the whole call, even beside a valid string. An unknown id differs:
    // it is a proper string and merely counts as failed.
    QTest::newRow("a number among the ids") << QStringLiteral(R"({"p_ids":["abc",3]})") << 400;
    // The argument names are part of finding the procedure, as in PostgREST, so an extra name
    // gives 404 and not 400.
    QTest::newRow("another argument") << QStringLiteral(R"({"p_ids":[],"p_school":"S1"})") << 404;
    QTest::newRow("an empty list") << QStringLiteral(R"({"p_ids":[]})") << 200;
}

void TestBackendRecycleBin::badArgumentsAreRefused()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    // The principal may call the procedure, so a refusal here can come from the arguments alone.
    const Reply reply = rest("POST", "rpc/restore_deleted", body.toStdString(), m_token.at("principal"));
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.body, std::string(R"({"failed":0,"restored":0})"));
    else
        QVERIFY(!reply.object().value(QLatin1String("message")).toString().isEmpty());
}

void TestBackendRecycleBin::onlyTheLeadershipUpdatesTheSchool()
{
    // The teacher gets an open refusal, and the read that follows confirms that the phone is still
    // null. That null relies on no earlier test having set it, as init leaves the schools alone.
    QVERIFY(refused(rest("PATCH", "school?id=eq.S1", R"({"phone":"+237 1"})", m_token.at("teacher"))));
    QCOMPARE(rest("GET", "school?select=phone&id=eq.S1", {}, m_token.at("teacher")).body,
        std::string(R"([{"phone":null}])"));
    // Each leader writes a different number, "+237 principal" and then "+237 proprietor", so the
    // second read cannot pass on what the first one left behind.
    for (const char* leader : {"principal", "proprietor"}) {
        const std::string phone = std::string("+237 ") + leader;
        QCOMPARE(rest("PATCH", "school?id=eq.S1", R"({"phone":")" + phone + R"("})", m_token.at(leader)).status, 204);
        QCOMPARE(rest("GET", "school?select=phone&id=eq.S1", {}, m_token.at("teacher")).body,
            R"([{"phone":")" + phone + R"("}])");
    }
    // A leader of another school gets 204 and not 403: the update matches no row open to them and
    // changes nothing. The status proves little here, so the column is read back.
    QCOMPARE(rest("PATCH", "school?id=eq.S1", R"({"accepts_org_programs":true})", m_token.at("rival")).status, 204);
    QCOMPARE(rest("GET", "school?select=accepts_org_programs&id=eq.S1", {}, m_token.at("principal")).body,
        std::string(R"([{"accepts_org_programs":null}])"));
}

// Runs the tests on a QCoreApplication, without a display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendRecycleBin)
#include "test_backend_recycle_bin.moc"

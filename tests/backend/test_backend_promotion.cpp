// Who records promotion decisions on the server: the school's principal and proprietor, for pupils, years and
// levels of their own school, one decision per pupil and year with a known outcome; a teacher, a vice-principal
// and another school's principal are refused, nobody deletes one, and an approval's class move is a write of the
// pupil's record like any other.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Builds the JSON of one decision. The defaults describe a valid one for school S, so a caller
// spells out just the part under test; with "d1" and "ada" it is a promotion from l1 in y25.
// Values are inserted unescaped and must not contain quotes.
std::string decision(const std::string& id, const std::string& student, const std::string& year = "y25",
    const std::string& outcome = "promote", const std::string& school = "S", const std::string& level = "l1")
{
    return R"({"id":")" + id + R"(","school_id":")" + school + R"(","student_id":")" + student
        + R"(","academic_year_id":")" + year + R"(","from_level_id":")" + level + R"(","outcome":")" + outcome
        + R"(","approved":1,"version":0})";
}

} // namespace

// Works on one server seeded at the start, and the slots depend on their order: the table leaves
// decisions d1, d2 and d11 behind, which the next test counts, reads and changes. The last test
// needs Ada still in class c1.
class TestBackendPromotion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<BackendFixture>();
        std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                          "('T', 'Other', 'verified');";
        for (const char* actor : {"principal", "proprietor", "vice", "teacher", "rival", "parent"}) {
            const QJsonObject session = m_server->signUp(std::string(actor) + "@promotion.test");
            m_tokens[actor] = BackendFixture::token(session);
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
                + BackendFixture::uid(session) + "', '" + actor + "');";
        }
        // School T has a principal, year, level, class and pupil of its own, so a row can mix the
        // two schools in a single field. The proprietor has a role but no staff_employment row,
        // and is still expected to decide.
        m_server->sql(sql
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-proprietor', 'proprietor', 1),"
              " ('r3', 'S', 'p-vice', 'vice_principal', 1), ('r4', 'S', 'p-teacher', 'teacher', 1),"
              " ('r5', 'T', 'p-rival', 'principal', 1), ('r6', 'S', 'p-parent', 'parent', 1);"
              "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-principal'),"
              " ('e3', 'S', 'p-vice'), ('e4', 'S', 'p-teacher'), ('e5', 'T', 'p-rival');"
              "INSERT INTO academic_year (id, school_id, label, is_current) VALUES ('y25', 'S', '2025/2026', 1),"
              " ('y26', 'S', '2026/2027', 0), ('yt', 'T', '2025/2026', 1);"
              "INSERT INTO level (id, school_id, name, order_index) VALUES ('l1', 'S', 'Form 1', 1),"
              " ('l2', 'S', 'Form 2', 2), ('lt', 'T', 'Form 1', 1);"
              "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'l1', 'Form 1A'),"
              " ('c2', 'S', 'l2', 'Form 2A'), ('ct', 'T', 'lt', 'Form 1A');"
              "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES"
              " ('ada', 'S', 'Ada', 'Obi', 'c1'), ('ben', 'S', 'Ben', 'Eze', 'c1'), ('tom', 'T', 'Tom', 'Tall', 'ct');"
              "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
              " ('g1', 'S', 'p-parent', 'ada');");
    }

    void onlyTheSchoolsHeadsDecide_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("status"); // 0: refused with any error
        // Forwards to decision() with as many arguments as given, so its defaults still fill in
        // the rest.
        const auto row = [](auto... values) { return QString::fromStdString(decision(values...)); };
        QTest::newRow("the principal") << u"principal"_s << row("d1", "ada") << 201;
        QTest::newRow("the proprietor") << u"proprietor"_s << row("d2", "ben") << 201;
        // The refused rows for Ada use y26, because her y25 is already taken by d1 and a conflict
        // would hide whether the actor was refused.
        QTest::newRow("a teacher") << u"teacher"_s << row("d3", "ada", "y26") << 0;
        QTest::newRow("the vice-principal") << u"vice"_s << row("d4", "ada", "y26") << 0;
        QTest::newRow("a parent") << u"parent"_s << row("d5", "ada", "y26") << 0;
        QTest::newRow("another school's principal into this school") << u"rival"_s << row("d6", "ada", "y26") << 0;
        // School, year and level are all T's, where the rival is principal; the pupil is the one
        // value from school S.
        QTest::newRow("another school's principal naming this school's pupil")
            << u"rival"_s << row("d7", "ada", "yt", "promote", "T", "lt") << 0;
        QTest::newRow("this school's principal naming another school's level")
            << u"principal"_s << row("d8", "ada", "y26", "promote", "S", "lt") << 0;
        // Ada and y25 are already taken by d1; the fresh id d9 does not help, hence 409.
        QTest::newRow("a second decision of the pupil in the year") << u"principal"_s << row("d9", "ada") << 409;
        QTest::newRow("an outcome that is none of the three")
            << u"principal"_s << row("d10", "ada", "y26", "expel") << 400;
        // Comes after the refused y26 rows on purpose: 201 also shows that none of them took Ada's
        // place for that year.
        QTest::newRow("next year's decision is a row of its own") << u"principal"_s << row("d11", "ada", "y26") << 201;
    }
    void onlyTheSchoolsHeadsDecide()
    {
        QFETCH(QString, actor);
        QFETCH(QString, row);
        QFETCH(int, status);
        const Reply insert = rest("POST", "promotion_decision", row.toStdString(), actor.toStdString());
        // A 409 does not count as a refusal here: it would mean the row met an existing decision,
        // not that a rule turned it down.
        if (status == 0)
            QVERIFY2(insert.status >= 400 && insert.status != 409, insert.body.c_str());
        else
            QVERIFY2(insert.status == status, (std::to_string(insert.status) + " " + insert.body).c_str());
        const std::string id = QJsonDocument::fromJson(row.toUtf8()).object().value(u"id"_s).toString().toStdString();
        QCOMPARE(stored(id), status == 201 ? 1 : 0);
    }

    void decisionsAreReadByStaffAndTheFamilyAndNeverDeleted()
    {
        // d1, d2 and d11 are the three rows the table stored; d2 is Ben's, so Ada's parent gets
        // two.
        QCOMPARE(rest("GET", "promotion_decision?select=id", {}, "teacher").array().size(), 3);
        QCOMPARE(rest("GET", "promotion_decision?select=id", {}, "parent").array().size(), 2); // Ada's two years
        QCOMPARE(rest("GET", "promotion_decision?select=id", {}, "rival").array().size(), 0);
        // The status is left unchecked, since a PATCH that matches no row the caller may change
        // can answer with success. The stored outcome decides.
        const Reply teacherPatch = rest("PATCH", "promotion_decision?id=eq.d1", R"({"outcome":"repeat"})", "teacher");
        Q_UNUSED(teacherPatch);
        QCOMPARE(outcomeOf("d1"), u"promote"_s);
        const Reply principalPatch
            = rest("PATCH", "promotion_decision?id=eq.d1", R"({"outcome":"repeat"})", "principal");
        QVERIFY2(principalPatch.status < 300, principalPatch.body.c_str());
        QCOMPARE(outcomeOf("d1"), u"repeat"_s);
        // As with the teacher's PATCH, the proof is that the row can still be read, not the answer
        // to the request.
        const Reply removal = rest("DELETE", "promotion_decision?id=eq.d1", {}, "principal");
        Q_UNUSED(removal);
        QCOMPARE(stored("d1"), 1);
    }

    void theClassMoveFollowsThePupilsRules()
    {
        const Reply teacherMove = rest("PATCH", "student?id=eq.ada", R"({"current_sub_class_id":"c2"})", "teacher");
        Q_UNUSED(teacherMove);
        QCOMPARE(classOf("ada"), u"c1"_s);
        // Class ct belongs to school T. The principal may move Ada, as the next request shows, so
        // the class is what gets this one refused.
        const Reply foreignClass = rest("PATCH", "student?id=eq.ada", R"({"current_sub_class_id":"ct"})", "principal");
        QVERIFY2(foreignClass.status >= 400, foreignClass.body.c_str());
        QCOMPARE(classOf("ada"), u"c1"_s);
        const Reply move = rest("PATCH", "student?id=eq.ada", R"({"current_sub_class_id":"c2"})", "principal");
        QVERIFY2(move.status < 300, move.body.c_str());
        QCOMPARE(classOf("ada"), u"c2"_s);
    }

private:
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor)
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor));
    }
    // Counts the rows with this id as school S's principal sees them, giving 1 or 0.
    qsizetype stored(const std::string& id)
    {
        return rest("GET", "promotion_decision?select=id&id=eq." + id, {}, "principal").array().size();
    }
    QString outcomeOf(const std::string& id)
    {
        const QJsonArray rows = rest("GET", "promotion_decision?select=outcome&id=eq." + id, {}, "principal").array();
        // Without a row the result is an empty string, so the caller's comparison fails cleanly;
        // first() on an empty array is not allowed.
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"outcome"_s).toString();
    }
    QString classOf(const std::string& student)
    {
        const QJsonArray rows
            = rest("GET", "student?select=current_sub_class_id&id=eq." + student, {}, "principal").array();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"current_sub_class_id"_s).toString();
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
};

QTEST_GUILESS_MAIN(TestBackendPromotion)
#include "test_backend_promotion.moc"

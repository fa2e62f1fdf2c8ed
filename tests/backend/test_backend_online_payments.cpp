// Online payment through the stand-in gateway: a family pays for its own child and the school's finance roles for
// any of its pupils; the intent answers its schedule and its first "succeeded" stores the payment, its
// allocations to the oldest open charges and its audit entry once; refusals name what is wrong, a school without a
// gateway says so, and an intent answers only to whoever started it. Intents are the store's: another server of
// the store (or the same one restarted) takes the next step, and a caller starts a bounded number of them.
#include "support/backend_fixture.h"

#include "server.h"
#include "service/online_payments.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Values are pasted into the JSON unescaped, so a quote or backslash in one would break the body.
// The amount travels as a string, which lets the refusal rows send "", "abc" or "1.234" to the
// server exactly as written.
std::string startBody(
    const std::string& student, const std::string& amount, const std::string& msisdn = "+237 677 000 111")
{
    return R"({"student_id":")" + student + R"(","amount":")" + amount + R"(","payer_msisdn":")" + msisdn
        + R"(","description":"School fees, Ada Obi"})";
}

} // namespace

// Qt Test runs the slots in declaration order, and they share one server and its store, so the
// order matters. The first test counts payments and audit entries without a filter and has to run
// before another test stores a payment; the last one uses up the accountant's allowance, so a
// later start by that caller would be refused.
class TestBackendOnlinePayments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Accounts are made through real sign-ups, because the tests need
    // their tokens and the person rows their user ids; the remaining rows go straight into the
    // store in one batch, each school, person and pupil ahead of the rows that name it.
    void initTestCase()
    {
        m_server = std::make_unique<BackendFixture>();
        std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                          "('T', 'Other', 'verified');";
        for (const char* actor : {"principal", "accountant", "teacher", "parent", "rival"}) {
            const QJsonObject session = m_server->signUp(std::string(actor) + "@pay.test");
            m_tokens[actor] = BackendFixture::token(session);
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
                + BackendFixture::uid(session) + "', '" + actor + "');";
        }
        // The parent gets a role and a guardian link to 'own' but no employment, while 'other' has
        // no guardian at all. Of the two charges, c-new is inserted first and also sorts first by
        // id, so neither order explains c-old being paid first: that has to come from its school
        // year.
        m_server->sql(sql
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-accountant', 'accountant', 1),"
              " ('r3', 'S', 'p-teacher', 'teacher', 1), ('r4', 'S', 'p-parent', 'parent', 1),"
              " ('r5', 'T', 'p-rival', 'accountant', 1);"
              "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-principal'),"
              " ('e2', 'S', 'p-accountant'), ('e3', 'S', 'p-teacher'), ('e5', 'T', 'p-rival');"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('own', 'S', 'Ada', 'Obi'),"
              " ('other', 'S', 'Ben', 'Eze'), ('t-pupil', 'T', 'Cy', 'Ndi');"
              "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
              " ('g1', 'S', 'p-parent', 'own');"
              "INSERT INTO academic_year (id, school_id, label, starts_on) VALUES ('y0', 'S', '2023/24', '2023-09-04'),"
              " ('y1', 'S', '2024/25', '2024-09-02');"
              "INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('f1', 'S', 'Tuition', "
              "500, 1);"
              "INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, amount)"
              " VALUES ('c-new', 'S', 'own', 'f1', 'y1', '500.00'), ('c-old', 'S', 'own', 'f1', 'y0', '300.00');");
    }

    void aFamilyPaysAndTheFirstSuccessIsRecordedOnce()
    {
        m_server->backend().payments().setSchedule({"pending", "pending", "succeeded"});
        const std::string intent = started("parent", startBody("own", "400.50"));
        QVERIFY(!intent.empty());
        QStringList answers;
        // Each poll moves the intent one step along its schedule. The fourth goes past the end of
        // the three steps: it must repeat "succeeded" without storing a second payment, which the
        // counts below check.
        for (int poll = 0; poll < 4; ++poll)
            answers << step("parent", intent);
        QCOMPARE(answers, (QStringList {u"pending"_s, u"pending"_s, u"succeeded"_s, u"succeeded"_s}));
        const QJsonArray payments
            = m_server
                  ->send("GET", "/rest/v1/payment?select=amount,method,source,provider_ref,student_id", {},
                      m_tokens.at("accountant"))
                  .array();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.at(0).toObject().value(u"amount"_s).toDouble(), 400.5);
        QCOMPARE(payments.at(0).toObject().value(u"source"_s).toString(), u"online"_s);
        QCOMPARE(payments.at(0).toObject().value(u"provider_ref"_s).toString().toStdString(), intent);
        // The oldest year's charge first, in full; the rest to the newer one.
        const QJsonArray allocations
            = m_server
                  ->send("GET", "/rest/v1/payment_allocation?select=charge_id,amount&order=charge_id", {},
                      m_tokens.at("accountant"))
                  .array();
        QCOMPARE(allocations.size(), 2);
        // Rows are ordered by charge id, so c-new precedes c-old although it was paid second:
        // 400.50 covers the 300.00 of c-old, and the remaining 100.50 goes towards the 500.00 of
        // c-new.
        QCOMPARE(allocations.at(0).toObject().value(u"charge_id"_s).toString(), u"c-new"_s);
        QCOMPARE(allocations.at(0).toObject().value(u"amount"_s).toDouble(), 100.5);
        QCOMPARE(allocations.at(1).toObject().value(u"amount"_s).toDouble(), 300.0);
        const QJsonArray audit
            = m_server->send("GET", "/rest/v1/audit_log?select=action,entity", {}, m_tokens.at("accountant")).array();
        QCOMPARE(audit.size(), 1);
        // Someone else cannot follow the intent.
        QCOMPARE(status("accountant", intent).status, 404);
    }

    void aFailedPaymentStoresNothing()
    {
        m_server->backend().payments().setSchedule({"pending", "failed"});
        const std::string intent = started("accountant", startBody("other", "20"));
        QVERIFY(!intent.empty());
        QCOMPARE(step("accountant", intent), u"pending"_s);
        QCOMPARE(step("accountant", intent), u"failed"_s);
        QCOMPARE(m_server->send("GET", "/rest/v1/payment?select=id&student_id=eq.other", {}, m_tokens.at("accountant"))
                     .array()
                     .size(),
            0);
    }

    // Qt Test calls this first and then runs refusals() once per row; the column names must match
    // the QFETCH names there.
    void refusals_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const auto body = [](const char* student, const char* amount, const char* msisdn = "+237 677 000 111") {
            return QString::fromStdString(startBody(student, amount, msisdn));
        };
        QTest::newRow("signed out") << QString() << body("own", "10") << 401 << u"not_signed_in"_s;
        // The next three callers are signed in but may not pay for the pupil, and all get the same
        // 404 rather than a 403.
        QTest::newRow("a teacher") << u"teacher"_s << body("own", "10") << 404 << u"unknown_student"_s;
        QTest::newRow("another school's accountant") << u"rival"_s << body("own", "10") << 404 << u"unknown_student"_s;
        QTest::newRow("another family's child") << u"parent"_s << body("other", "10") << 404 << u"unknown_student"_s;
        QTest::newRow("no pupil") << u"parent"_s << body("", "10") << 400 << u"bad_request"_s;
        QTest::newRow("an empty amount") << u"parent"_s << body("own", "") << 400 << u"invalid_amount"_s;
        QTest::newRow("nothing") << u"parent"_s << body("own", "0") << 400 << u"invalid_amount"_s;
        QTest::newRow("below 0") << u"parent"_s << body("own", "-5") << 400 << u"invalid_amount"_s;
        QTest::newRow("letters") << u"parent"_s << body("own", "abc") << 400 << u"invalid_amount"_s;
        QTest::newRow("three decimals") << u"parent"_s << body("own", "1.234") << 400 << u"invalid_amount"_s;
        // The number has eight digits, where the default one has nine after +237.
        QTest::newRow("eight digits") << u"parent"_s << body("own", "10", "67700011") << 400 << u"invalid_msisdn"_s;
    }

    void refusals()
    {
        QFETCH(QString, actor);
        QFETCH(QString, body);
        // This local hides the status() helper inside the function.
        QFETCH(int, status);
        QFETCH(QString, error);
        // A row without an actor sends an empty token. Looking up the empty name with at() would
        // throw, and start() does just such a lookup, so the request is sent directly here.
        const Reply reply = m_server->send("POST", "/payments/initiate", body.toStdString(),
            actor.isEmpty() ? std::string() : m_tokens.at(actor.toStdString()));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.object().value(u"error"_s).toString(), error);
    }

    void aSchoolWithoutAGatewaySaysSo()
    {
        m_server->backend().payments().setGatewayAvailable("S", false);
        const Reply reply = start("parent", startBody("own", "10"));
        // Switched back on before the first QCOMPARE, because a failing QCOMPARE returns at once
        // and would leave the school without a gateway for the tests that follow.
        m_server->backend().payments().setGatewayAvailable("S", true);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.object().value(u"error"_s).toString(), u"gateway_unavailable"_s);
        QCOMPARE(start("parent", startBody("own", "10")).status, 201);
    }

    void anIntentOutlivesItsServer()
    {
        m_server->backend().payments().setSchedule({"pending", "succeeded"});
        const std::string intent = started("parent", startBody("own", "15"));
        QVERIFY(!intent.empty());
        // One step is taken before the change of server, so the intent is handed over half-way
        // through.
        QCOMPARE(step("parent", intent), u"pending"_s);
        // On a shared database, the next steps through another server, the first one still running; otherwise
        // through the same server restarted (its schedule back to the default).
        std::unique_ptr<BackendFixture> other;
        if (m_server->storeIsShared())
            other = BackendFixture::secondServerOn(*m_server);
        else
            m_server->restart();
        // The second server is held by a variable of the whole function, so it outlives the branch
        // that made it and stays up for the checks below.
        BackendFixture& next = other ? *other : *m_server;
        // With a shared store the polls alternate between the servers: the first takes the step to
        // "succeeded", and the other server must then see it. After a restart all three go to the
        // same server.
        for (BackendFixture* server : {&next, m_server.get(), &next})
            QCOMPARE(status("parent", intent, *server).object().value(u"status"_s).toString(), u"succeeded"_s);
        QCOMPARE(status("accountant", intent, next).status, 404);
        // Filtered by intent, as earlier tests left payments of their own; three "succeeded"
        // answers must still mean one row.
        QCOMPARE(
            m_server->send("GET", "/rest/v1/payment?select=id&provider_ref=eq." + intent, {}, m_tokens.at("accountant"))
                .array()
                .size(),
            1);
    }

    void aCallerStartsABoundedNumberOfIntents()
    {
        Reply reply;
        // Hides the started() helper, so this test calls start() and looks at the status itself.
        int started = 0;
        // Tries one start more than the limit, so a refusal must come by the last round. The
        // accountant already started an intent in aFailedPaymentStoresNothing, which can bring it
        // sooner; the check below therefore accepts a range instead of the exact limit.
        for (int i = 0; i <= OnlinePayments::intentsPerHour; ++i) {
            reply = start("accountant", startBody("other", "1"));
            if (reply.status != 201)
                break;
            ++started;
        }
        QCOMPARE(reply.status, 429);
        QCOMPARE(reply.object().value(u"error"_s).toString(), u"rate_limited"_s);
        QVERIFY(started > 0 && started <= OnlinePayments::intentsPerHour);
        // Another caller's allowance is its own.
        QCOMPARE(start("parent", startBody("own", "1")).status, 201);
    }

private:
    Reply start(const std::string& actor, const std::string& body)
    {
        return m_server->send("POST", "/payments/initiate", body, m_tokens.at(actor));
    }
    // The intent a start answered, or nothing when it was refused.
    std::string started(const std::string& actor, const std::string& body)
    {
        // Callers check for the empty string before polling, as it would leave the intent's path
        // without an id.
        const Reply reply = start(actor, body);
        return reply.status == 201 ? reply.object().value(u"intent_id"_s).toString().toStdString() : std::string();
    }
    // Not a plain read: every call polls the server and can advance the intent, so calling it
    // twice may give two different answers. A refused poll has no status field and yields an empty
    // string.
    QString step(const std::string& actor, const std::string& intent)
    {
        return status(actor, intent).object().value(u"status"_s).toString();
    }
    // An overload, because a default argument cannot refer to the member m_server.
    Reply status(const std::string& actor, const std::string& intent) { return status(actor, intent, *m_server); }
    Reply status(const std::string& actor, const std::string& intent, BackendFixture& server)
    {
        return server.send("GET", "/payments/intent/" + intent, {}, m_tokens.at(actor));
    }

    std::unique_ptr<BackendFixture> m_server;
    // Access tokens by actor name, filled in initTestCase(). The same tokens are used on the
    // second or restarted server.
    std::map<std::string, std::string> m_tokens;
};

// Runs with a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendOnlinePayments)
#include "test_backend_online_payments.moc"

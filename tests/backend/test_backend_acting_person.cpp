// Who acted is the caller, as the server records it: a payment, an exemption and its revocation, a payment's audit
// entry and a card's principal signature sent without their person (as a device that had not loaded the
// signed-in person sends them) are stored naming the caller's person, the signature with its time; naming
// somebody else is refused.
#include "support/backend_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Sent by rest() on each POST. Under this preference a row whose id already exists is merged
// instead of colliding, which the card-2 row relies on because that card is already seeded.
const httplib::Headers kActingUpsert {{"Prefer", "resolution=merge-duplicates"}};

} // namespace

// All slots share one server and one database, and Qt Test runs them in declaration order. The
// order matters: anotherPersonsNameIsRefused() patches the exemption ex-1, which the "exemption"
// data row has inserted earlier.
class TestBackendActingPerson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Seeds straight through SQL, so the requests under test are the only ones that go through the
    // REST rules.
    void initTestCase()
    {
        m_server = std::make_unique<BackendFixture>();
        std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified');";
        for (const char* actor : {"principal", "accountant"}) {
            const QJsonObject session = m_server->signUp(std::string(actor) + "@acting.test");
            m_tokens[actor] = BackendFixture::token(session);
            // The account's uid ties the token to a person, and the person's id is "p-" plus the
            // actor's name. The tests build their expected values from that pattern, so
            // "accountant" must be stored as "p-accountant".
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
                + BackendFixture::uid(session) + "', '" + actor + "');";
        }
        // The persons gathered in the loop come first because the roles and employments below
        // refer to them. Both cards start as 'issued', so each can be signed once: card-2 by an
        // upsert and card-1 by a PATCH.
        m_server->sql(sql
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
              " ('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-accountant', 'accountant', 1);"
              "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-principal'),"
              " ('e2', 'S', 'p-accountant');"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('own', 'S', 'Ada', 'Obi');"
              "INSERT INTO academic_year (id, school_id, label) VALUES ('y1', 'S', '2026/2027');"
              "INSERT INTO term (id, school_id, academic_year_id, name, sequence) VALUES"
              " ('t1', 'S', 'y1', 'Term 1', 1), ('t2', 'S', 'y1', 'Term 2', 2);"
              "INSERT INTO report_card (id, school_id, student_id, term_id, status) VALUES"
              " ('card-1', 'S', 'own', 't1', 'issued'), ('card-2', 'S', 'own', 't2', 'issued');");
    }

    // Each row sent without its person, then read back: the caller's person stands in it.
    void rowsWithoutTheirPersonNameTheCaller_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        // Here recorded_by is left out of the body altogether; the next row sends it as an
        // explicit null. Both forms must end up as p-accountant.
        QTest::newRow("payment") << u"accountant"_s << u"payment"_s
                                 << uR"({"id":"pay-1","school_id":"S","student_id":"own","amount":"12.50"})"_s
                                 << u"recorded_by"_s;
        QTest::newRow("payment with a null recorder")
            << u"accountant"_s << u"payment"_s
            << uR"({"id":"pay-2","school_id":"S","student_id":"own","amount":"5.00","recorded_by":null})"_s
            << u"recorded_by"_s;
        // This row stays in the database, not yet revoked, for the revocation checks further down.
        QTest::newRow("exemption") << u"principal"_s << u"student_fee_exemption"_s
                                   << uR"({"id":"ex-1","school_id":"S","student_id":"own","academic_year_id":"y1",)"
                                      uR"("reason":"hardship","granted_by":null})"_s
                                   << u"granted_by"_s;
        // Its entity_id points to pay-1, the payment stored by the first data row.
        QTest::newRow("audit entry of a payment")
            << u"accountant"_s << u"audit_log"_s
            << uR"({"id":"au-1","school_id":"S","action":"payment_recorded","entity":"payment",)"
               uR"("entity_id":"pay-1","summary":"12.50 via cash"})"_s
            << u"actor_person_id"_s;
        // The card exists already, so this POST turns it from 'issued' to 'signed' through the
        // merge. The body names no signer.
        QTest::newRow("card signed as principal")
            << u"principal"_s << u"report_card"_s
            << uR"({"id":"card-2","school_id":"S","student_id":"own","term_id":"t2","status":"signed"})"_s
            << u"principal_signed_by"_s;
    }
    void rowsWithoutTheirPersonNameTheCaller()
    {
        QFETCH(QString, actor);
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, column);
        const Reply reply = rest("POST", table.toStdString(), row.toStdString(), actor.toStdString());
        // An upsert may answer as a creation or as an update, so both statuses pass; the stored
        // column is what decides the test.
        QVERIFY2(reply.status == 201 || reply.status == 200, reply.body.c_str());
        // The id comes out of the row's own JSON, which keeps the data table from having to repeat
        // it.
        const std::string id = QJsonDocument::fromJson(row.toUtf8()).object().value(u"id"_s).toString().toStdString();
        QCOMPARE(stored(table, column, id), u"p-"_s + actor);
    }

    // Signs through a PATCH that carries nothing but the status, where the data row above goes
    // through an upsert.
    void aSignatureRecordsItsSignerAndTime()
    {
        const Reply signing = rest("PATCH", "report_card?id=eq.card-1", R"({"status":"signed"})", "principal");
        QVERIFY2(signing.status == 204, signing.body.c_str());
        QCOMPARE(stored(u"report_card"_s, u"principal_signed_by"_s, "card-1"), u"p-principal"_s);
        // The request sends no time, so a value here was filled in by the server. Its exact moment
        // can't be known in advance, hence the check for presence only.
        QVERIFY(!stored(u"report_card"_s, u"principal_signed_at"_s, "card-1").isEmpty());
    }

    // Each caller names the other one, and both persons hold a role in the same school. The
    // refusal therefore turns on the name not being the caller's own.
    void anotherPersonsNameIsRefused()
    {
        const Reply payment = rest("POST", "payment",
            R"({"id":"pay-3","school_id":"S","student_id":"own","amount":"1.00","recorded_by":"p-principal"})",
            "accountant");
        // 42501 is PostgreSQL's code for insufficient privilege. Comparing it tells this refusal
        // from a body rejected for another reason.
        QCOMPARE(payment.object().value(u"code"_s).toString(), u"42501"_s);
        const Reply revoking = rest("PATCH", "student_fee_exemption?id=eq.ex-1",
            R"({"revoked_at":"2026-12-17T10:00:00Z","revoked_reason":"paid","revoked_by":"p-accountant"})",
            "principal");
        QCOMPARE(revoking.object().value(u"code"_s).toString(), u"42501"_s);
        // An empty value shows that the refused PATCH stored nothing, and that the next revocation
        // starts from an exemption still in force.
        QVERIFY(stored(u"student_fee_exemption"_s, u"revoked_at"_s, "ex-1").isEmpty());
        // Revoked without a name: the caller revoked it.
        const Reply revoked = rest("PATCH", "student_fee_exemption?id=eq.ex-1",
            R"({"revoked_at":"2026-12-17T10:00:00Z","revoked_reason":"paid"})", "principal");
        QVERIFY2(revoked.status == 204, revoked.body.c_str());
        QCOMPARE(stored(u"student_fee_exemption"_s, u"revoked_by"_s, "ex-1"), u"p-principal"_s);
    }

private:
    // The actor must be one seeded in initTestCase(), since at() throws for an unknown name. A
    // PATCH goes out without the upsert header.
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor)
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor),
            method == "POST" ? kActingUpsert : httplib::Headers {});
    }
    // One column of one row as the principal reads it; empty when null or absent.
    QString stored(const QString& table, const QString& column, const std::string& id)
    {
        // For a payment this asks for payment?select=recorded_by&id=eq.pay-1. It reads as the
        // principal even when the accountant wrote the row.
        const QJsonArray rows
            = rest("GET", table.toStdString() + "?select=" + column.toStdString() + "&id=eq." + id, {}, "principal")
                  .array();
        // toString() gives an empty string for anything but a JSON string, so this helper suits
        // text columns; a number would look like null.
        return rows.isEmpty() ? QString() : rows.first().toObject().value(column).toString();
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
};

QTEST_GUILESS_MAIN(TestBackendActingPerson)
#include "test_backend_acting_person.moc"

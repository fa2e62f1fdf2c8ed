/*
 * Starts fee payments and carries them through to the ledger. initiate checks the caller, the
 * pupil, the amount and the payer's number, then stores an intent with its own copy of the
 * schedule. Each later status request advances that intent by one step, and the first "succeeded"
 * makes record write the payment, its allocations and an audit entry. Progress lives in the
 * database, while the schedule for new intents and the schools without a gateway are kept in
 * memory under m_lock. Handlers refuse by throwing ServiceError, which the wrapper made in mount
 * turns into the response.
 */
#include "service/online_payments.h"

#include "crypto/jwt.h"
#include "db/database.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "keys.h"
#include "policy/policy.h"
#include "policy/service_rights.h"
#include "quillora_domain/finance/fee_ledger.h"
#include "quillora_domain/finance/money.h"
#include "service/service_error.h"
#include "settings.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace quillora::backend {

namespace {

using finance::AllocationRow;
using finance::ChargeRow;
using finance::FeeLedger;
using finance::Money;

std::string newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Whole units and at most two decimals, above 0; -1 for anything else.
std::int64_t minorUnits(const std::string& amount)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,12}(\\.[0-9]{1,2})?$"));
    const QString text = QString::fromStdString(amount).trimmed();
    // The form admits zero, as in "0.00", so the sign test after parsing is still needed. Limiting
    // the whole part to twelve digits bounds what reaches the parser.
    if (!form.match(text).hasMatch())
        return -1;
    const qint64 minor = Money::parse(text);
    return minor > 0 ? minor : -1;
}

// A mobile money number: more than eight digits, only blanks, dashes, dots and brackets beside them, and "+"
// first at most.
bool validMsisdn(const std::string& msisdn)
{
    static const QRegularExpression form(QStringLiteral("^\\+?[0-9 ().-]+$"));
    const QString text = QString::fromStdString(msisdn).trimmed();
    const auto digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // Nine to fifteen digits pass: "024 123 4567" has ten and is accepted, "12345678" has eight
    // and is not. isDigit also counts digits of other scripts, but the pattern admits only 0 to 9,
    // so both tests are needed.
    return digits > 8 && digits <= 15 && form.match(text).hasMatch();
}

std::optional<QDate> dateOf(const Statement& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    // Only the first ten characters are read, so a full timestamp gives its calendar day just as a
    // plain date does.
    const QDate date = QDate::fromString(QString::fromStdString(row.text(column)).left(10), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// An amount column read as the number the store holds.
qint64 storedMinor(const Statement& row, int column)
{
    return row.isNull(column) ? 0 : Money::fromNumber(row.real(column));
}

// The left joins keep charges that have no academic year or term; an inner join would drop them
// from the allocation. Voided charges are returned with their flag set, not filtered out here.
// Missing amounts read as 0, a missing term sequence as 0 and missing or unreadable dates as no
// date.
QList<ChargeRow> chargesOf(Connection& connection, const std::string& studentId)
{
    Statement rows = connection.prepare(
        "SELECT c.id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, c.due_on, c.voided_at, "
        "ay.starts_on, t.sequence, t.ends_on FROM student_fee_charge c "
        "LEFT JOIN academic_year ay ON ay.id = c.academic_year_id LEFT JOIN term t ON t.id = c.term_id "
        "WHERE c.student_id = ?1");
    rows.bind(1, studentId);
    QList<ChargeRow> charges;
    while (rows.step()) {
        ChargeRow charge;
        charge.id = QString::fromStdString(rows.text(0));
        charge.studentId = QString::fromStdString(studentId);
        charge.academicYearId = QString::fromStdString(rows.text(1));
        if (!rows.isNull(2))
            charge.termId = QString::fromStdString(rows.text(2));
        charge.amount = storedMinor(rows, 3);
        charge.waivedAmount = storedMinor(rows, 4);
        charge.dueDate = dateOf(rows, 5);
        charge.voided = !rows.isNull(6) && !rows.text(6).empty();
        charge.yearStartsOn = dateOf(rows, 7);
        charge.termSequence = rows.isNull(8) ? 0 : int(rows.integer(8));
        charge.termEndsOn = dateOf(rows, 9);
        charges.append(charge);
    }
    return FeeLedger::sortChronologically(std::move(charges));
}

// Rows are chosen by the pupil of the charge, so they cover the same charges that chargesOf
// returns.
QList<AllocationRow> allocationsOf(Connection& connection, const std::string& studentId)
{
    Statement rows = connection.prepare("SELECT a.charge_id, a.amount FROM payment_allocation a "
                                        "JOIN student_fee_charge c ON c.id = a.charge_id WHERE c.student_id = ?1");
    rows.bind(1, studentId);
    QList<AllocationRow> allocations;
    while (rows.step())
        allocations.append({QString::fromStdString(rows.text(0)), storedMinor(rows, 1)});
    return allocations;
}

std::string storage(std::int64_t minor)
{
    return Money::toStorage(minor).toStdString();
}

std::string scheduleText(const std::vector<std::string>& schedule)
{
    QJsonArray steps;
    for (const auto& step : schedule)
        steps.append(QString::fromStdString(step));
    return QJsonDocument(steps).toJson(QJsonDocument::Compact).toStdString();
}

// The answer of the step `step` of a stored schedule; the last step repeats.
std::string stepOf(const std::string& schedule, std::int64_t step)
{
    // Text that is not a JSON array parses to an empty one and answers "pending". With two steps
    // stored, step 5 is cut to index 1, the last. The step must not be negative.
    const QJsonArray steps = QJsonDocument::fromJson(QByteArray::fromStdString(schedule)).array();
    if (steps.isEmpty())
        return "pending";
    return steps.at(int(std::min<std::int64_t>(step, steps.size() - 1))).toString().toStdString();
}

} // namespace

// The database, policy, gateway and settings are kept by reference and must outlive this object;
// keys is used only here, to derive the limiter's key. The limiter's window is 3600 seconds.
OnlinePayments::OnlinePayments(
    Database& database, const Policy& policy, const Gateway& gateway, const Keys& keys, const Settings& settings)
    : m_database(database)
    , m_policy(policy)
    , m_gateway(gateway)
    , m_settings(settings)
    , m_byCaller("payment-intents", intentsPerHour, 3600, keys.derived("rate-limits"))
{
}

void OnlinePayments::mount(httplib::Server& server)
{
    // Makes a server handler out of a member function. Only ServiceError is answered here; other
    // exceptions pass on to the server. The handlers hold this object's address, so it must live
    // as long as the server can call them.
    const auto guarded = [this](void (OnlinePayments::*member)(const httplib::Request&, httplib::Response&)) {
        return [this, member](const httplib::Request& request, httplib::Response& response) {
            try {
                (this->*member)(request, response);
            } catch (const ServiceError& error) {
                sendServiceError(response, error);
            }
        };
    };
    server.Post("/payments/initiate", guarded(&OnlinePayments::initiate));
    server.Get(R"(/payments/intent/([^/]+))", guarded(&OnlinePayments::status));
}

void OnlinePayments::setSchedule(std::vector<std::string> statuses)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    // An empty list is ignored, so m_schedule always has a step. Intents already started keep the
    // schedule stored with them.
    if (!statuses.empty())
        m_schedule = std::move(statuses);
}

void OnlinePayments::setGatewayAvailable(const std::string& schoolId, bool available)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (available)
        m_withoutGateway.erase(schoolId);
    else
        m_withoutGateway.insert(schoolId);
}

Caller OnlinePayments::callerOf(const httplib::Request& request) const
{
    const Gateway::Bearer bearer = m_gateway.bearer(request);
    if (bearer.status == Gateway::TokenStatus::none)
        throw ServiceError(401, "not_signed_in");
    // This has to come before the last check, which would otherwise answer a missing second step
    // as an invalid token.
    if (bearer.status == Gateway::TokenStatus::secondStepMissing)
        throw ServiceError(403, "insufficient_aal");
    if (bearer.status != Gateway::TokenStatus::valid || !bearer.caller.signedIn())
        throw ServiceError(401, "invalid_token");
    return bearer.caller;
}

// The order of the checks decides which error a caller sees: the right to the pupil is settled
// before the amount, the number and the gateway, so someone without that right learns nothing
// about the school. The payer's number is validated but not stored with the intent.
void OnlinePayments::initiate(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = callerOf(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string studentId = textMember(body, "student_id");
    if (studentId.empty())
        throw ServiceError(400, "bad_request").onField("student_id");
    const std::string schoolId = m_database.read([&](Connection& connection) {
        const auto school = connection.scalar("SELECT school_id FROM student WHERE id = ?1", {studentId});
        const auto schoolText = school ? sqlText(*school) : std::nullopt;
        const AccessContext context = m_policy.context(connection, caller);
        // One answer for a pupil who is missing and one the caller does not answer for, so no id is confirmed.
        if (!schoolText || !rights::startsPaymentFor(context, *schoolText, studentId))
            throw ServiceError(404, "unknown_student");
        return *schoolText;
    });
    const std::int64_t minor = minorUnits(textMember(body, "amount"));
    if (minor < 1)
        throw ServiceError(400, "invalid_amount").onField("amount");
    if (!validMsisdn(textMember(body, "payer_msisdn")))
        throw ServiceError(400, "invalid_msisdn").onField("payer_msisdn");
    std::string schedule;
    {
        // The block releases the mutex before the database write below, and the schedule is copied
        // out so that a later setSchedule cannot alter this intent.
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_withoutGateway.count(schoolId))
            throw ServiceError(400, "gateway_unavailable");
        schedule = scheduleText(m_schedule);
    }
    const std::string intentId = newId();
    const std::int64_t now = unixNow();
    // A refusal is returned, not thrown, so the transaction ends normally instead of being left
    // through an exception; it is thrown once the write is over. Being refused also skips the
    // clean-up and the insert.
    const auto refusal = m_database.write([&](Connection& connection) -> std::optional<ServiceError> {
        if (const int wait = m_byCaller.acquire(connection, caller.uid, now); wait > 0)
            return ServiceError(429, "rate_limited", wait);
        // Old intents are removed when somebody starts a new one, whoever owns them; status does
        // not look at age. With now at 200000, rows created before 113600 go, and one created
        // exactly then stays.
        connection.prepare("DELETE FROM payment_intent WHERE created_unix < ?1")
            .bindAll({now - intentLifetimeSeconds})
            .run();
        connection
            .prepare("INSERT INTO payment_intent (id, owner_uid, school_id, student_id, amount_minor, schedule, "
                     "created_unix) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .bindAll({intentId, caller.uid, schoolId, studentId, minor, schedule, now})
            .run();
        return std::nullopt;
    });
    if (refusal)
        throw *refusal;
    sendJson(response, 201, QJsonObject {{QLatin1String("intent_id"), QString::fromStdString(intentId)}});
}

void OnlinePayments::status(const httplib::Request& request, httplib::Response& response)
{
    const std::string uid = callerOf(request).uid;
    const std::string intentId = request.matches[1];
    // The step and the payment it records are one transaction: a payment is recorded once, whichever server
    // answers, and a failed recording leaves the step to be taken again.
    std::string answer;
    // Only database errors become "not_recorded"; the ServiceError for an unknown intent passes
    // through to the wrapper from mount.
    try {
        answer = m_database.write([&](Connection& connection) {
            // The owner is part of the condition, so another user's intent gets the same answer as
            // one that does not exist.
            Statement found = connection.prepare("SELECT school_id, student_id, amount_minor, schedule, step, recorded "
                                                 "FROM payment_intent WHERE id = ?1 AND owner_uid = ?2");
            found.bindAll({intentId, uid});
            if (!found.step())
                throw ServiceError(404, "unknown_intent");
            const Intent intent {uid, found.text(0), found.text(1), found.integer(2)};
            const std::string step = stepOf(found.text(3), found.integer(4));
            const bool recorded = found.integer(5) != 0;
            // With the default schedule, step 0 answers "pending", step 1 answers "succeeded" and
            // records, and step 2 answers "succeeded" again but finds the recorded flag set and
            // writes no second payment. The update below keeps that flag once it is set.
            const bool records = step == "succeeded" && !recorded;
            connection.prepare("UPDATE payment_intent SET step = step + 1, recorded = ?1 WHERE id = ?2")
                .bindAll({std::int64_t(recorded || records ? 1 : 0), intentId})
                .run();
            if (records)
                record(connection, intentId, intent);
            return step;
        });
    } catch (const SqlError&) {
        // Nothing stored: the next status request takes the step again.
        throw ServiceError(500, "not_recorded");
    }
    sendJson(response, 200, QJsonObject {{QLatin1String("status"), QString::fromStdString(answer)}});
}

void OnlinePayments::record(Connection& connection, const std::string& intentId, const Intent& intent)
{
    // The split is worked out now, not when the intent was started, so charges and allocations
    // that changed in between are taken into account.
    const QList<AllocationRow> allocations = FeeLedger::allocateFifo(
        intent.minor, chargesOf(connection, intent.studentId), allocationsOf(connection, intent.studentId));
    const std::string paymentId = newId();
    const std::string now = isoNow();
    // The payment holds the whole amount, whatever the allocations add up to, and the intent id
    // serves as both reference and provider reference. It is inserted before the allocations that
    // carry its id.
    connection
        .prepare("INSERT INTO payment (id, school_id, student_id, amount, method, reference, recorded_by, paid_on, "
                 "source, provider, provider_ref, version, created_at, updated_at) "
                 "VALUES (?1, ?2, ?3, ?4, 'mobile', ?5, NULL, ?6, 'online', 'standin', ?5, 0, ?7, ?7)")
        .bindAll(
            {paymentId, intent.schoolId, intent.studentId, storage(intent.minor), intentId, now.substr(0, 10), now})
        .run();
    for (const AllocationRow& allocation : allocations) {
        connection
            .prepare("INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount, version, "
                     "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?6)")
            .bindAll({newId(), intent.schoolId, paymentId, allocation.chargeId.toStdString(),
                storage(allocation.amount), now})
            .run();
    }
    connection
        .prepare("INSERT INTO audit_log (id, school_id, actor_auth_uid, action, entity, entity_id, summary, "
                 "created_at) VALUES (?1, ?2, ?3, 'payment_recorded', 'payment', ?4, ?5, ?6)")
        .bindAll({newId(), intent.schoolId, intent.ownerUid, paymentId,
            storage(intent.minor) + " via mobile ref " + intentId, now})
        .run();
}

} // namespace quillora::backend

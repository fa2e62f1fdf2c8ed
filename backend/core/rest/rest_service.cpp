/*
 * Serves table requests and procedure calls over HTTP as SQL run under the caller's policy
 * predicates. A request passes the key and token checks, is parsed, and reaches a handler that
 * throws PgError for what it refuses; one wrapper turns that into JSON. Updates and deletes match
 * their rows on a reading connection first and confirm them inside the write, while inserts check
 * and write row by row. The three kinds of write share answerWrite, which opens the write, reads
 * the rows back and picks the status. Rules on the old rows run before the SQL, rules on the
 * stored result after it.
 */
#include "rest/rest_service.h"

#include "catalog/catalog.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "policy/acting_person_rules.h"
#include "policy/fee_rules.h"
#include "policy/messaging_rules.h"
#include "policy/policy.h"
#include "policy/report_template_rules.h"
#include "policy/scholarship_rules.h"
#include "policy/school_identity_rules.h"
#include "policy/sign_in_phone_rules.h"
#include "policy/write_checks.h"
#include "rest/csv_answer.h"
#include "rest/pg_error.h"
#include "rest/query_compiler.h"
#include "rest/query_parser.h"
#include "rest/reference_refusal.h"
#include "rest/values.h"
#include "rpc/rpc_registry.h"
#include "service/codes.h"
#include "settings.h"

#include "quillora_domain/sync/upload_batch.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quillora::backend {

namespace {

constexpr const char* objectType = "application/vnd.pgrst.object+json";
// The text is UTC, and %f writes the seconds with three decimals, so 5.25 seconds reads 05.250.
constexpr const char* nowSql = "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')";

// " = ?" for one row, " IN (...)" over a JSON list for more (a single row needs no temporary table).
std::string rowidsMatch(SqlDialect dialect, const std::vector<std::int64_t>& rowids, SqlParams& params)
{
    // The text returned follows a rowid column directly, and the ids travel as one parameter
    // however many they are: 4 and 7 are bound as the text [4,7]. The parameter is added at this
    // call, so the SqlParams passed must be the one bound to the finished statement.
    if (rowids.size() == 1)
        return " = " + params.add(rowids.front());
    std::string list = "[";
    for (std::size_t i = 0; i < rowids.size(); ++i)
        list += (i ? "," : "") + std::to_string(rowids[i]);
    return inIntegerList(dialect, params.add(list + "]"));
}

// The ids as a JSON array in the order given. rowsById unpacks it with json_each and sorts by the
// array position, so the order here is the order of the answer.
std::string idList(const std::vector<std::int64_t>& rowids)
{
    std::string out = "[";
    for (std::size_t i = 0; i < rowids.size(); ++i)
        out += (i ? "," : "") + std::to_string(rowids[i]);
    return out + "]";
}

// The rows are JSON texts already, so they are joined as they are and not parsed again. No rows
// give an empty array, [].
std::string joinRows(const std::vector<std::string>& rows)
{
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i)
            out += ',';
        out += rows[i];
    }
    return out + "]";
}

using write_checks::valueText;

// A refusal of the write rules, as the database error it stands for.
void raise(const std::optional<Policy::Refusal>& refusal)
{
    // Without a refusal this returns and the caller goes on to its next check. Empty details are
    // handed on as absent rather than as an empty text.
    if (refusal)
        throw PgError(refusal->code, refusal->message,
            refusal->details.empty() ? std::nullopt : std::optional<std::string>(refusal->details));
}

// Who acted is the caller, filled in where the row leaves it out (policy/acting_person_rules.h).
void requireActingPerson(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting)
{
    // The values are passed by non-const reference and may grow here. So this has to run before
    // the checks and the SQL that read them, or the filled-in person would be neither checked nor
    // stored.
    raise(fillActingPerson(connection, table, rowids, values, context, inserting));
}

// Looks at the columns and values alone and needs no connection, which is why an update can run it
// before it knows which rows it touches.
void requireWritableColumns(const Policy& policy, const TableDef& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting)
{
    raise(write_checks::refusedColumns(policy, table, values, context, inserting));
}

// The rowids are those of the stored rows about to change; an insert passes none and sets
// inserting.
void requirePayWriter(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    raise(write_checks::refusedPay(policy, connection, table, rowids, values, context, inserting));
}

// Two sets of rules in a row: the workflow step is judged against the stored rows, the fee rules
// against the values alone. The first refusal ends the write, so a row that breaks both is
// answered with the workflow error.
void requirePaymentStep(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting)
{
    raise(write_checks::refusedWorkflowStep(policy, connection, table, rowids, values, context, inserting));
    // Fee records hold amounts above 0 and name the caller as who acted (policy/fee_rules.h).
    raise(refusedFeeWrite(connection, table, values, context, inserting));
}

// What names one school or one account alone: a school's code and short name, where its papers lie
// (policy/school_identity_rules.h), and a sign-in phone (policy/sign_in_phone_rules.h).
void requireSchoolIdentity(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting)
{
    // The phone rules are asked only when the school rules had nothing to refuse, so one refusal
    // at most is thrown.
    auto refusal = refusedSchoolIdentityWrite(connection, table, rowids, values, context, inserting);
    if (!refusal)
        refusal = refusedSignInPhoneWrite(connection, table, rowids, values, inserting);
    if (refusal)
        throw PgError(refusal->code, refusal->message,
            refusal->details.empty() ? std::nullopt : std::optional<std::string>(refusal->details));
}

// Marks, assessment columns and reopen grants are written and deleted by their school's markers and leaders only,
// and marks only while entry is open: checked on the rows before an update or a delete, and on the written rows.
void requireMarkingRules(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const AccessContext& context)
{
    raise(write_checks::refusedMarking(connection, table, rowids, context));
}

// Before an update: the rows may be changed by the caller as they stand, and an assessment moved by a leader only.
void requireChangeable(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context)
{
    // The marking rules come first and judge the rows as stored; the two checks after them also
    // weigh the new values.
    requireMarkingRules(connection, table, rowids, context);
    raise(write_checks::refusedMove(connection, table, rowids, values, context));
    raise(messaging_rules::refusedChange(connection, table, rowids, values, context));
}

// After a write: conversations, members, invitations and messages reach only whom they may
// (policy/messaging_rules.h), and the default groups follow the schools and classes written.
void requireMessagingRows(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& inserted,
    const std::vector<std::int64_t>& updated, const AccessContext& context)
{
    // The refusal comes before the groups are brought up to date, so groups are kept only for rows
    // that passed. Inserted and updated rows are told apart for the refusal but count alike for
    // finding the schools.
    raise(messaging_rules::refusedRows(connection, table, inserted, updated, context));
    std::vector<std::int64_t> written = inserted;
    written.insert(written.end(), updated.begin(), updated.end());
    for (const auto& school : messaging_rules::schoolsWithGroupsToKeep(connection, table, written))
        messaging_rules::keepDefaultGroups(connection, school);
}

// After a write: the rows as stored hold to their domains and to the marking rules.
void requireWrittenRows(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const AccessContext& context)
{
    // The values are read back by rowid, so this judges what the database holds after the write,
    // defaults included, and not what the body said.
    raise(write_checks::refusedStoredRows(connection, table, rowids));
    requireMarkingRules(connection, table, rowids, context);
}

// Used for rows that exist already, by updates and by upserts that met a stored row; a fresh
// insert does not pass here.
void requireLeaderColumns(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context)
{
    raise(write_checks::refusedLeaderColumns(policy, connection, table, rowids, values, context));
}

std::vector<std::string> columnNames(const std::vector<std::pair<const ColumnDef*, SqlValue>>& values)
{
    std::vector<std::string> names;
    for (const auto& value : values)
        names.push_back(value.first->name);
    return names;
}

// Whether writing these columns can change what a row references.
bool touchesReferences(const TableDef& table, const std::vector<std::string>& columns)
{
    // Besides the foreign keys, id and school_id count as well. An update of columns outside these
    // lets requireReferences return before it reads a single row.
    return std::any_of(columns.begin(), columns.end(),
        [&](const std::string& column) { return column == "id" || column == "school_id" || table.foreignKey(column); });
}

// Thrown when the caller asked for one object and the result holds none or several; the number
// found goes into the details.
PgError singularError(std::size_t rows)
{
    return PgError("PGRST116", "Cannot coerce the result to a single JSON object",
        "The result contains " + std::to_string(rows) + " rows");
}

// One row of a write body: its values by column, in the order of the columns written.
struct BodyRow {
    // The column pointers lead into the table definition, which has to outlive the row. A column
    // left out of this list is left to the database's default on an insert.
    std::vector<std::pair<const ColumnDef*, SqlValue>> values;
    // The object as it was sent, kept so that a database error can be translated with the row that
    // caused it.
    QJsonObject source;
};

// The time a synced row was made is the server's: what a device sends for it is left out, and an insert takes the
// server's clock, which the sync download brings back to the device.
void dropServerTime(const TableDef& table, std::vector<std::pair<const ColumnDef*, SqlValue>>& values)
{
    if (!table.synced)
        return;
    // For a table that is not synced, created_at stays as sent. An update that sends nothing but
    // created_at to a synced table ends up with no values and writes nothing.
    std::erase_if(values, [](const auto& value) { return value.first->name == "created_at"; });
}

// Gives a null document for an empty body and leaves the judgement to the caller: a procedure
// takes it as a call without arguments, while inserts and updates refuse it because it is neither
// object nor array.
QJsonDocument parseBody(const httplib::Request& request, std::int64_t limit)
{
    // The size is tested before parsing, so an oversized body costs no parse. A body of exactly
    // the limit is still accepted.
    if (std::int64_t(request.body.size()) > limit)
        throw PgError("54000", "Request body too large",
            "The body has " + std::to_string(request.body.size()) + " bytes; at most " + std::to_string(limit)
                + " are accepted.",
            std::nullopt, 413);
    if (request.body.empty())
        return {};
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError)
        throw pg::invalidBody("Empty or invalid json");
    return document;
}

// Looks a name from the request up in the table definition. The write handlers send body keys and
// conflict columns through here before they put the names into SQL text, and an unknown one ends
// the request with PGRST204.
const ColumnDef& bodyColumn(const TableDef& table, const std::string& name)
{
    const ColumnDef* column = table.column(name);
    if (!column)
        throw PgError(
            "PGRST204", "Could not find the '" + name + "' column of '" + table.name + "' in the schema cache");
    return *column;
}

// Turns the body into rows that share one list of columns. The list is taken from ?columns= when
// given, otherwise from the first object, and the other objects must then have the same keys. An
// empty array gives no rows, which an insert answers as a success with nothing written.
std::vector<BodyRow> bodyRows(const TableDef& table, const QJsonDocument& document,
    const std::optional<std::vector<std::string>>& columns, bool missingDefault)
{
    // A single object is treated as an array of one, so the rest of the function knows one shape.
    QJsonArray objects;
    if (document.isObject())
        objects.append(document.object());
    else if (document.isArray())
        objects = document.array();
    else
        throw pg::invalidBody("Empty or invalid json");
    std::vector<std::string> keys;
    // With ?columns= the list decides alone: further keys in an object are passed over, not
    // refused. If the first element is no object, the list stays empty and the loop below throws
    // on that element.
    if (columns) {
        keys = *columns;
    } else if (!objects.isEmpty() && objects.first().isObject()) {
        for (const auto& key : objects.first().toObject().keys())
            keys.push_back(key.toStdString());
    }
    std::vector<const ColumnDef*> written;
    for (const auto& key : keys)
        written.push_back(&bodyColumn(table, key));
    std::vector<BodyRow> rows;
    for (const auto& value : objects) {
        if (!value.isObject())
            throw pg::invalidBody("All object keys must match");
        const QJsonObject object = value.toObject();
        if (!columns) {
            // Equal size plus every listed key present means the same set of keys. With keys a and
            // b, an object with a and c passes the size test, then fails because b is missing. The
            // column lookup in between makes an unknown c answer PGRST204 before the mismatch is
            // reported.
            if (std::size_t(object.size()) != keys.size())
                throw pg::invalidBody("All object keys must match");
            for (const auto& key : object.keys())
                bodyColumn(table, key.toStdString());
            for (const auto& key : keys) {
                if (!object.contains(QString::fromStdString(key)))
                    throw pg::invalidBody("All object keys must match");
            }
        }
        BodyRow row;
        row.source = object;
        for (const ColumnDef* column : written) {
            const QString key = QString::fromStdString(column->name);
            // Reached with a missing key only when ?columns= named it, since the keys were
            // compared above otherwise. With the missing-default preference the column is left out
            // of the row; without it bodyValue receives an undefined JSON value for it.
            if (!object.contains(key) && missingDefault)
                continue;
            row.values.emplace_back(
                column, Policy::keptValue(table, column->name, bodyValue(*column, object.value(key))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// What one table request carries through its handler. The HTTP request and the table are
// references, so this object must not outlive the call that built it; the parsed query, the
// preferences and the caller are its own.
struct RestService::Request {
    const httplib::Request& http;
    const TableDef& table;
    RestQuery query;
    Preferences prefer;
    Caller caller;
    // Set when the Accept header asks for a single object; the answer must then have exactly one
    // row or the request fails with PGRST116.
    bool single = false;

    const ResourceQuery& top() const
    {
        // Paging for the table itself lies under the empty path, that of embedded tables under
        // theirs. The static empty entry lets a reference be returned even when the request said
        // nothing about the top table.
        static const ResourceQuery none;
        const auto found = query.resources.find("");
        return found == query.resources.end() ? none : found->second;
    }
};

struct RestService::WriteResult {
    // The rows the write touched: for an insert the new rows first and then the updated ones, for
    // a delete the rows that are gone by the time the caller looks.
    std::vector<std::int64_t> rowids;
    // Makes a POST answer 200 instead of 201: set when at least one row was updated and none was
    // inserted or answered as inserted.
    bool allUpdates = false;
    std::size_t unseen = 0; // rows answered as fresh inserts though a row the caller cannot see holds their key
};

RestService::RestService(Database& database, const Catalog& catalog, const Policy& policy,
    const RpcRegistry& procedures, const Gateway& gateway, const Settings& settings)
    : m_database(database)
    , m_catalog(catalog)
    , m_policy(policy)
    , m_procedures(procedures)
    , m_gateway(gateway)
    , m_settings(settings)
{
}

// The handlers keep a pointer to this service, so it has to live as long as the server does. The
// name pattern takes no slash, so a procedure path cannot fall into the table route. PUT is routed
// too, so that it is answered with the JSON error at the end of serveTable.
void RestService::mount(httplib::Server& server)
{
    const auto procedure
        = [this](const httplib::Request& request, httplib::Response& response) { serveProcedure(request, response); };
    const auto table
        = [this](const httplib::Request& request, httplib::Response& response) { serveTable(request, response); };
    server.Post(R"(/rest/v1/rpc/([^/]+))", procedure);
    server.Get(R"(/rest/v1/rpc/([^/]+))", procedure);
    server.Get(R"(/rest/v1/([^/]+))", table);
    server.Post(R"(/rest/v1/([^/]+))", table);
    server.Patch(R"(/rest/v1/([^/]+))", table);
    server.Delete(R"(/rest/v1/([^/]+))", table);
    server.Put(R"(/rest/v1/([^/]+))", table);
}

namespace {

// Runs a handler and answers what it throws as the REST error JSON.
template <typename Handler> void answeringErrors(httplib::Response& response, const Caller* caller, Handler&& handler)
{
    // Covers the two error types of this layer; another exception passes through to the HTTP
    // library.
    try {
        handler();
    } catch (const PgError& error) {
        // A handler may have set headers before it threw. A read for a single object that finds
        // three rows has written its Content-Range by then, and that must not go out with the
        // error.
        response.headers.clear();
        // The caller is looked at when the error arrives and not when the handler starts. If the
        // token itself was refused, this is still the default caller, because the assignment in
        // serving did not happen.
        const bool signedIn = caller && caller->signedIn();
        const int status = error.httpStatus(signedIn);
        if (status == 401)
            response.set_header("WWW-Authenticate",
                std::string("Bearer error=\"invalid_token\", error_description=\"") + error.what() + "\"");
        sendJson(response, status, error.body());
    } catch (const SqlError& error) {
        response.headers.clear();
        // Database errors end up here when they come from reads or from steps outside the insert
        // and update statements. They are translated without the table and row that those
        // statements supply.
        const PgError translated = translateSqlError(error);
        sendJson(response, translated.httpStatus(caller && caller->signedIn()), translated.body());
    }
}

// Turns the state of the token into a caller or an error. A request with no token passes like one
// with a valid token and goes on with the caller that bearer() gave; what that caller may see or
// write is decided by the policy later.
Caller requireCaller(const Gateway& gateway, const httplib::Request& request)
{
    const Gateway::Bearer bearer = gateway.bearer(request);
    switch (bearer.status) {
    case Gateway::TokenStatus::malformed:
        throw PgError("PGRST301", "JWT could not be decoded", "Expected a token of three parts");
    case Gateway::TokenStatus::badSignature:
        throw PgError("PGRST301", "JWT could not be decoded", "The token's signature does not match");
    case Gateway::TokenStatus::expired:
        throw PgError("PGRST303", "JWT expired");
    case Gateway::TokenStatus::ended:
        throw PgError("PGRST301", "JWT session has ended", "The session of the token was signed out");
    case Gateway::TokenStatus::secondStepMissing:
        throw PgError("PGRST301", "JWT assurance level too low", "The account asks for its second sign-in step (aal2)");
    case Gateway::TokenStatus::none:
    case Gateway::TokenStatus::valid:
        break;
    }
    return bearer.caller;
}

// Checks the key and the token, then runs `body` with the caller and the name in the path; errors become JSON.
template <typename Body>
void serving(const Gateway& gateway, const httplib::Request& http, httplib::Response& response, Body&& body)
{
    // The key check stands outside the error wrapper and ends the request by itself, so no token
    // is looked at when it refuses.
    if (gateway.refuseWithoutKey(http, response))
        return;
    Caller caller;
    answeringErrors(response, &caller, [&] {
        // Assigned to the variable outside the lambda, because the error wrapper reads it through
        // its pointer to choose the status.
        caller = requireCaller(gateway, http);
        body(caller, std::string(http.matches[1]));
    });
}

} // namespace

// Finds the table, builds the request and hands it to the handler for its method. An unknown table
// is reported before the query is parsed, and parse errors are answered as JSON because the
// parsing runs inside serving.
void RestService::serveTable(const httplib::Request& http, httplib::Response& response)
{
    serving(m_gateway, http, response, [&](const Caller& caller, const std::string& name) {
        const TableDef* table = m_catalog.table(name);
        if (!table)
            throw pg::unknownTable(name);
        // The Accept header is searched for the media type, so it is found among several types or
        // with parameters behind it.
        Request request {http, *table, parseRestQuery(queryParameters(http)),
            parsePrefer(allHeaderValues(http, "Prefer")), caller,
            http.get_header_value("Accept").find(objectType) != std::string::npos};
        // The HTTP library sends HEAD through the GET routes, hence both names here. PUT is the
        // method that reaches the last branch.
        if (http.method == "GET" || http.method == "HEAD")
            read(request, response);
        else if (http.method == "POST")
            insert(request, response);
        else if (http.method == "PATCH")
            update(request, response);
        else if (http.method == "DELETE")
            remove(request, response);
        else
            throw PgError("PGRST105", "Filters must include all and only primary key columns with 'eq' operators");
    });
}

// Runs the count and the page on one reading connection with one shared text for table, rights and
// filters, so both speak of the same set of rows. The response is built after the connection is
// given back.
void RestService::read(const Request& request, httplib::Response& response)
{
    const ResourceQuery& top = request.top();
    // Paging comes from limit and offset; the HTTP library answers a Range header itself (416) before this runs.
    const long long offset = top.offset.value_or(0);
    const std::optional<long long> limit = top.limit;
    // maxRows is the ceiling as well as the default. With maxRows at 1000, a limit of 5000 or no
    // limit gives 1000, and a limit of 20 stays 20.
    const long long effectiveLimit = std::min<long long>(limit.value_or(m_settings.maxRows), m_settings.maxRows);

    struct Result {
        std::vector<std::string> rows;
        std::optional<long long> total;
    };
    const Result result = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, request.caller);
        SqlParams params;
        QueryCompiler compiler(m_catalog, m_policy, context, request.query, params);
        // The read predicate is joined to the filters with AND, so rows the caller may not read
        // are missing from the total as well as from the page.
        const std::string from = " FROM " + quoted(request.table.name) + " AS t0 WHERE "
            + m_policy.predicate(request.table, "t0", readAccess, context, params) + " AND "
            + compiler.where(request.table, "t0", request.query.select);
        Result out;
        // This must run before the select list is compiled: until then params holds just the
        // values that the shared text uses. Later additions belong to placeholders that the count
        // statement does not contain.
        if (request.prefer.countExact) {
            Statement count = connection.prepare("SELECT count(*)" + from);
            count.bindAll(params.values());
            count.step();
            out.total = count.integer(0);
        }
        // The select list is compiled after the FROM text but stands before it in the statement.
        // This works because params.add returns the placeholder to write, so a value is found by
        // its placeholder and not by its place in the text.
        const std::string sql = "SELECT " + compiler.rowJson(request.table, "t0", request.query.select) + from
            + compiler.orderBy(request.table, "t0") + " LIMIT " + params.add(std::int64_t(effectiveLimit)) + " OFFSET "
            + params.add(std::int64_t(offset));
        Statement rows = connection.prepare(sql);
        rows.bindAll(params.values());
        while (rows.step())
            out.rows.push_back(rows.text(0));
        return out;
    });

    const std::size_t count = result.rows.size();
    // Known only when a count was asked for. With 10 rows an offset of 10 gives an empty page, and
    // 11 gives this error.
    if (result.total && offset > *result.total)
        throw PgError("PGRST103", "Requested range not satisfiable",
            "An offset of " + std::to_string(offset) + " was requested, but there are only "
                + std::to_string(*result.total) + " rows.");
    const std::string total = result.total ? std::to_string(*result.total) : "*";
    response.set_header("Content-Range",
        count == 0
            ? "*/" + total
            : std::to_string(offset) + "-" + std::to_string(offset + static_cast<long long>(count) - 1) + "/" + total);
    // The rows of this page are compared with the total, so the last page of a longer list is a
    // 206 as well: offset 40 with 2 rows out of 42. Without a count the status is 200.
    const int status = result.total && (long long)count < *result.total ? 206 : 200;
    if (request.single) {
        if (count != 1)
            throw singularError(count);
        sendJson(response, 200, result.rows.front(), "application/vnd.pgrst.object+json; charset=utf-8");
        return;
    }
    // The CSV is made from the same JSON rows, after the single-object case, which therefore wins
    // when the header names both types.
    if (request.http.get_header_value("Accept").find("text/csv") != std::string::npos) {
        sendJson(response, status, csvOfRows(result.rows), "text/csv; charset=utf-8");
        return;
    }
    sendJson(response, status, joinRows(result.rows));
}

// Wraps one write. The body does the work and returns the touched rowids; it may also fill the
// rows to answer, and must do so when they cannot be read afterwards, as after a delete. If it
// leaves them empty, they are read here by rowid. The body can be run again after a conflict, so
// its results must start fresh inside it.
template <typename Body>
void RestService::answerWrite(const Request& request, httplib::Response& response, int minimalStatus, Body&& body)
{
    const bool representation = request.prefer.returning == Preferences::Return::representation;
    struct Outcome {
        WriteResult result;
        std::vector<std::string> rows;
    };
    // The caller's memberships are read before the write lock is taken, so that writers hold it briefly.
    const AccessContext context
        = m_database.read([&](Connection& connection) { return m_policy.context(connection, request.caller); });
    const Outcome outcome = m_database.write([&](Connection& connection) {
        Outcome out;
        out.result = body(connection, context, out.rows);
        // Read inside the same write, so the answer shows the rows as this write left them.
        if (representation && out.rows.empty() && !out.result.rowids.empty())
            out.rows = rowsById(connection, request, context, out.result.rowids);
        // Tested inside the write function, so the error leaves through m_database.write and not
        // after the write has ended.
        if (representation && request.single && out.rows.size() != 1)
            throw singularError(out.rows.size());
        return out;
    });
    if (request.prefer.countExact)
        response.set_header(
            "Content-Range", "*/" + std::to_string(outcome.result.rowids.size() + outcome.result.unseen));
    if (request.prefer.returnGiven)
        response.set_header("Preference-Applied", representation ? "return=representation" : "return=minimal");
    // A POST answers 200 or 201 whether or not rows are returned. A PATCH or DELETE answers the
    // minimal status, 204, and turns to 200 when it sends rows back.
    int status = minimalStatus;
    if (request.http.method == "POST")
        status = outcome.result.allUpdates ? 200 : 201;
    else if (representation)
        status = 200;
    if (!representation) {
        sendEmpty(response, status);
        return;
    }
    if (request.single)
        sendJson(response, status, outcome.rows.front(), "application/vnd.pgrst.object+json; charset=utf-8");
    else
        sendJson(response, status, joinRows(outcome.rows));
}

// Writes a body of one or more rows, as a plain insert or an upsert. The body is parsed and the
// conflict target checked before the write opens. Inside it, a row is matched against its key and
// then takes one of four ways: hidden, ignored, updated or inserted. The rules that look at stored
// rows run once at the end over the whole body.
void RestService::insert(const Request& request, httplib::Response& response)
{
    const TableDef& table = request.table;
    const QJsonDocument document = parseBody(request.http, m_settings.jsonMaxBytes);
    std::vector<BodyRow> rows = bodyRows(table, document, request.query.columns, request.prefer.missingDefault);
    for (BodyRow& row : rows)
        dropServerTime(table, row.values);
    const auto resolution = request.prefer.resolution;
    std::vector<std::string> target
        = request.query.onConflict.empty() ? std::vector<std::string> {"id"} : request.query.onConflict;
    if (resolution != Preferences::Resolution::none) {
        // An unknown column is reported as such (PGRST204) before the key is looked for. The
        // upsert needs a real unique key, because the lookup below takes a single rowid for it.
        for (const auto& column : target)
            bodyColumn(table, column);
        if (!table.uniqueKeyOn(target))
            throw PgError("42P10", "there is no unique or exclusion constraint matching the ON CONFLICT clause");
    }

    const bool representation = request.prefer.returning == Preferences::Return::representation;
    answerWrite(request, response, 201,
        [&](Connection& connection, const AccessContext& context, std::vector<std::string>& answered) {
            WriteResult result;
            std::vector<std::int64_t> inserted;
            std::vector<std::int64_t> updated;
            std::vector<std::string> unseen; // the answers of rows that met a key the caller cannot see
            // A row is finished before the next begins, so a later row of the same body can find
            // the row an earlier one inserted and then merges into it or is ignored.
            for (BodyRow& row : rows) {
                std::optional<std::int64_t> existing;
                // Comes before the insert check so that the row is judged with the acting person
                // filled in.
                requireActingPerson(connection, table, {}, row.values, context, true);
                // The proposed row meets the insert rules before its key is looked up, as the hosted database
                // checks an upsert's new row first: a row the caller could never insert learns nothing of the
                // rows that hold its key.
                if (resolution != Preferences::Resolution::none)
                    requireInsertable(connection, table, row.values, context);
                if (resolution != Preferences::Resolution::none) {
                    std::string sql = "SELECT rowid FROM " + quoted(table.name) + " WHERE ";
                    std::vector<SqlValue> key;
                    for (const auto& column : target) {
                        const auto found = std::find_if(row.values.begin(), row.values.end(),
                            [&](const auto& value) { return value.first->name == column; });
                        // A key with a missing or null column cannot conflict, since nulls are
                        // distinct in a unique key. With the target school_id and code and a null
                        // code, the collected key is dropped, no lookup is made and the row counts
                        // as new.
                        if (found == row.values.end() || std::holds_alternative<std::monostate>(found->second)) {
                            key.clear();
                            break;
                        }
                        // The placeholder number is the position in the key, so two columns give
                        // ?1 and ?2 in the order of the target.
                        sql += (key.empty() ? "" : " AND ") + quoted(column) + " = ?" + std::to_string(key.size() + 1);
                        key.push_back(found->second);
                    }
                    if (!key.empty()) {
                        if (const auto rowid = connection.scalar(sql, key))
                            existing = std::get<std::int64_t>(*rowid);
                    }
                }
                // A key held by a row the caller may not even read is met as by a fresh row: the row is never
                // read, changed or shown, and the answer is the one an insert of a new id gets, so that nobody
                // learns which ids another school holds. The caller's row passes every check of an insert and is
                // then left out: ids are random, so only an id copied from elsewhere meets a row it cannot see.
                const bool hidden = existing && refusedAmong(connection, table, {*existing}, readAccess, context) > 0;
                // A hidden row takes the checks of an insert from here on, and its rowid is not
                // passed to them.
                const bool fresh = !existing || hidden;
                requireWritableColumns(m_policy, table, row.values, context, fresh);
                requirePayWriter(m_policy, connection, table,
                    fresh ? std::vector<std::int64_t> {} : std::vector<std::int64_t> {*existing}, row.values, context,
                    fresh);
                // Decided here but used only after the hidden case, so a hidden key is answered as
                // an insert even when duplicates are to be ignored. An ignored row is in neither
                // list: it is left out of the count and of the answer.
                const bool ignored = existing
                    && (resolution == Preferences::Resolution::ignoreDuplicates || insertedOnlyIfAbsent(table.name));
                try {
                    if (hidden) {
                        // The same two checks as for a real insert further down, with no stored
                        // row named. The insert rights were checked above, as a key is only looked
                        // up when a resolution was asked for.
                        requirePaymentStep(m_policy, connection, table, {}, row.values, context, true);
                        requireSchoolIdentity(connection, table, {}, row.values, context, true);
                        ++result.unseen;
                        if (representation) {
                            // If no picture of the row can be made, it is missing from the rows
                            // returned but still counted.
                            if (auto shown = unseenRow(connection, request, context, row.values))
                                unseen.push_back(std::move(*shown));
                        }
                        continue;
                    }
                    if (existing && !hidden) {
                        if (ignored)
                            continue;
                        // The stored row must be the caller's to update before the change, and is
                        // tested again after the loop as it then stands. The first test keeps a
                        // caller off a row that is not theirs, the second keeps them from turning
                        // it into one that is not.
                        requireAllowed(connection, table, {*existing}, updateAccess, context);
                        requireChangeable(connection, table, {*existing}, row.values, context);
                        requireLeaderColumns(m_policy, connection, table, {*existing}, row.values, context);
                        requirePaymentStep(m_policy, connection, table, {*existing}, row.values, context, false);
                        requireSchoolIdentity(connection, table, {*existing}, row.values, context, false);
                        requireReferences(connection, table, {*existing}, row.values, context);
                        noteScholarshipEvents(connection, table, {*existing}, row.values, false);
                        if (!row.values.empty()) {
                            std::string sql = "UPDATE " + quoted(table.name) + " SET ";
                            std::vector<SqlValue> values;
                            for (const auto& [column, value] : row.values) {
                                sql += (values.empty() ? "" : ", ") + quoted(column->name) + " = ?"
                                    + std::to_string(values.size() + 1);
                                values.push_back(value);
                            }
                            // The rowid is bound after the column values and so takes the next
                            // number: two columns use ?1 and ?2, and the rowid ?3.
                            values.emplace_back(*existing);
                            sql += " WHERE rowid = ?" + std::to_string(values.size());
                            connection.prepare(sql).bindAll(values).run();
                        }
                        updated.push_back(*existing);
                        continue;
                    }
                    // With a resolution this check ran before the key lookup, so a new row passes
                    // it once on either path.
                    if (resolution == Preferences::Resolution::none)
                        requireInsertable(connection, table, row.values, context);
                    requirePaymentStep(m_policy, connection, table, {}, row.values, context, true);
                    requireSchoolIdentity(connection, table, {}, row.values, context, true);
                    noteScholarshipEvents(connection, table, {}, row.values, true);
                    std::string columns;
                    std::string placeholders;
                    std::vector<SqlValue> values;
                    for (const auto& [column, value] : row.values) {
                        columns += (values.empty() ? "" : ", ") + quoted(column->name);
                        values.push_back(value);
                        // The value is added first, so the size is already its number: the first
                        // gives ?1, the second adds a comma and ?2.
                        placeholders += (values.size() > 1 ? ", ?" : "?") + std::to_string(values.size());
                    }
                    // An empty object is a valid row made of defaults, but an empty column list is
                    // not valid SQL, hence the separate form.
                    const std::string sql = values.empty()
                        ? "INSERT INTO " + quoted(table.name) + " DEFAULT VALUES RETURNING rowid"
                        : "INSERT INTO " + quoted(table.name) + " (" + columns + ") VALUES (" + placeholders
                            + ") RETURNING rowid";
                    Statement statement = connection.prepare(sql);
                    statement.bindAll(values);
                    statement.step();
                    // The steps that follow work on the stored row by this rowid, so they come
                    // after the insert and before the checks and the read-back at the end.
                    inserted.push_back(statement.integer(0));
                    assignRowCode(connection, table.name, inserted.back());
                    recordPublisher(connection, table.name, inserted.back(), context);
                    stampAuditActor(connection, table.name, inserted.back(), context);
                } catch (const SqlError& error) {
                    if (error.fault() == SqlFault::busy)
                        throw; // lost a conflict: the store starts the write again
                    // The object as sent goes along so that the message can speak of its values.
                    // PgErrors thrown by the checks are not caught here and keep their code.
                    throw translateSqlError(error, &table, row.source);
                }
            }
            // Inserted rows were checked before they were written (defaults fill no column the rules read).
            requireAllowed(connection, table, updated, updateAccess, context);
            // New rows come first, so the answer can differ from the order of the body: an update
            // followed by an insert is answered with the insert first.
            result.rowids = inserted;
            result.rowids.insert(result.rowids.end(), updated.begin(), updated.end());
            // These run after the whole loop, so rows that depend on each other within one body
            // are judged together.
            requireWrittenRows(connection, table, result.rowids, context);
            requireMessagingRows(connection, table, inserted, updated, context);
            // One inserted or unseen row makes the answer a 201. So does a body whose rows were
            // all ignored, because nothing was updated.
            result.allUpdates = inserted.empty() && result.unseen == 0 && !updated.empty();
            // Filled here because answerWrite knows rowids only and an unseen row has none.
            // Without unseen rows the list stays empty and answerWrite reads the rows itself.
            if (!unseen.empty()) {
                // As fresh inserts, among the inserted rows.
                answered = rowsById(connection, request, context, inserted);
                answered.insert(answered.end(), unseen.begin(), unseen.end());
                for (auto& shown : rowsById(connection, request, context, updated))
                    answered.push_back(std::move(shown));
            }
            return result;
        });
}

// Gives the JSON that an insert of these values would have answered. The row is inserted under a
// random id inside a savepoint, read back through the usual query, and rolled back; then the
// caller's own id is put in place of the random one. Returns nothing when that cannot be done, and
// the caller leaves the row out of the answer.
std::optional<std::string> RestService::unseenRow(Connection& connection, const Request& request,
    const AccessContext& context, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values) const
{
    const TableDef& table = request.table;
    // Works for a conflict on id alone: exchanging the id frees the row from that key, whereas
    // under another conflict key the trial insert would meet the same hidden row again.
    if (!request.query.onConflict.empty() && request.query.onConflict != std::vector<std::string> {"id"})
        return std::nullopt;
    const auto id
        = std::find_if(values.begin(), values.end(), [](const auto& value) { return value.first->name == "id"; });
    if (id == values.end() || !std::holds_alternative<std::string>(id->second))
        return std::nullopt;
    const std::string own = std::get<std::string>(id->second);
    const std::string standIn = randomUuid();
    std::string columns;
    std::string placeholders;
    std::vector<SqlValue> written;
    for (const auto& [column, value] : values) {
        columns += (written.empty() ? "" : ", ") + quoted(column->name);
        written.push_back(column->name == "id" ? SqlValue(standIn) : value);
        placeholders += (written.size() > 1 ? ", ?" : "?") + std::to_string(written.size());
    }
    std::vector<std::string> shown;
    // Undoes just the trial insert and leaves the earlier rows of the body as they are. The
    // statement ends with the try block, before the rollback.
    connection.exec("SAVEPOINT unseen_row");
    try {
        Statement statement = connection.prepare(
            "INSERT INTO " + quoted(table.name) + " (" + columns + ") VALUES (" + placeholders + ") RETURNING rowid");
        statement.bindAll(written);
        statement.step();
        const std::int64_t rowid = statement.integer(0);
        assignRowCode(connection, table.name, rowid);
        stampAuditActor(connection, table.name, rowid, context);
        // The usual read rights apply, so a caller who may not read such a row gets none back, and
        // the size test below returns nothing.
        shown = rowsById(connection, request, context, {rowid});
    } catch (const SqlError& error) {
        // Rolling back to a savepoint leaves it open, so it is released as well; a later row of
        // the body opens one of the same name.
        connection.exec("ROLLBACK TO SAVEPOINT unseen_row");
        connection.exec("RELEASE SAVEPOINT unseen_row");
        if (error.fault() == SqlFault::busy)
            throw; // lost a conflict: the store starts the write again
        // Another failed constraint is no error here: the write goes on and the row is missing
        // from the answer.
        return std::nullopt;
    }
    connection.exec("ROLLBACK TO SAVEPOINT unseen_row");
    connection.exec("RELEASE SAVEPOINT unseen_row");
    if (shown.size() != 1)
        return std::nullopt;
    // The stand-in id is random: it stands nowhere else in the row's text.
    std::string& text = shown.front();
    // Both ids are searched and written as JSON strings with their quotes, so the match is a whole
    // string and the text stays valid JSON. The search goes on behind the text just put in, which
    // is therefore not scanned again.
    const std::string quotedStandIn = jsonString(standIn);
    const std::string quotedOwn = jsonString(own);
    for (auto at = text.find(quotedStandIn); at != std::string::npos;
         at = text.find(quotedStandIn, at + quotedOwn.size()))
        text.replace(at, quotedStandIn.size(), quotedOwn);
    return std::move(text);
}

// Applies one set of values to the rows the filters match. The rows are matched before the write
// opens and confirmed in it. Checks on the stored rows come first, then a single UPDATE, then the
// checks on the rows as they now stand.
void RestService::update(const Request& request, httplib::Response& response)
{
    const TableDef& table = request.table;
    const QJsonDocument document = parseBody(request.http, m_settings.jsonMaxBytes);
    if (!document.isObject())
        throw pg::invalidBody("Empty or invalid json");
    const QJsonObject object = document.object();
    std::vector<std::pair<const ColumnDef*, SqlValue>> values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const ColumnDef& column = bodyColumn(table, it.key().toStdString());
        values.emplace_back(&column, Policy::keptValue(table, column.name, bodyValue(column, it.value())));
    }
    dropServerTime(table, values);
    const MatchedRows matched = matchBeforeWriting(request);
    answerWrite(
        request, response, 204, [&](Connection& connection, const AccessContext& context, std::vector<std::string>&) {
            WriteResult result;
            // Comes before the rows are known, so a column the caller may not write is refused
            // even when no row matches.
            requireWritableColumns(m_policy, table, values, context, false);
            result.rowids = targets(connection, request, context, updateAccess, matched);
            // No values are left for an empty object, or when created_at was the sole key of a
            // synced table. The matched rows are then still counted and returned, though nothing
            // is written.
            if (result.rowids.empty() || values.empty())
                return result;
            // May add to the values, so it stands before the checks that read them and before the
            // SET list is built.
            requireActingPerson(connection, table, result.rowids, values, context, false);
            requirePayWriter(m_policy, connection, table, result.rowids, values, context, false);
            requireChangeable(connection, table, result.rowids, values, context);
            requireLeaderColumns(m_policy, connection, table, result.rowids, values, context);
            requirePaymentStep(m_policy, connection, table, result.rowids, values, context, false);
            requireSchoolIdentity(connection, table, result.rowids, values, context, false);
            requireReferences(connection, table, result.rowids, values, context);
            noteScholarshipEvents(connection, table, result.rowids, values, false);
            SqlParams params;
            std::string sql = "UPDATE " + quoted(table.name) + " SET ";
            for (std::size_t i = 0; i < values.size(); ++i)
                sql += (i ? ", " : "") + quoted(values[i].first->name) + " = " + params.add(values[i].second);
            // The rowids are added to the same params after the column values, so one bind covers
            // the whole statement.
            sql += " WHERE rowid" + rowidsMatch(connection.dialect(), result.rowids, params);
            try {
                connection.prepare(sql).bindAll(params.values()).run();
            } catch (const SqlError& error) {
                if (error.fault() == SqlFault::busy)
                    throw; // lost a conflict: the store starts the write again
                throw translateSqlError(error, &table, object);
            }
            // The rights are tested again on the new state, because the change itself can take a
            // row out of what the caller may update, for instance by a new school.
            requireAllowed(connection, table, result.rowids, updateAccess, context);
            requireWrittenRows(connection, table, result.rowids, context);
            requireMessagingRows(connection, table, {}, result.rowids, context);
            return result;
        });
}

// Deletes the matched rows after the rights, the dependent rows and the marking and messaging
// rules have been asked. What is needed of the rows, the answer and the kept copies, is taken
// while they still exist.
void RestService::remove(const Request& request, httplib::Response& response)
{
    const TableDef& table = request.table;
    const bool representation = request.prefer.returning == Preferences::Return::representation;
    const MatchedRows matched = matchBeforeWriting(request);
    answerWrite(request, response, 204,
        [&](Connection& connection, const AccessContext& context, std::vector<std::string>& rows) {
            WriteResult result;
            result.rowids = targets(connection, request, context, deleteAccess, matched);
            if (result.rowids.empty())
                return result;
            // Refused like a delete that a foreign key forbids: the device drops the write and gets the rows back.
            if (const auto blocker = m_policy.deleteBlocker(connection, table, result.rowids))
                throw PgError("23503", "delete_blocked:" + *blocker,
                    "Rows of other tables still depend on this " + table.name + ".");
            // A mark, a column or a reopen grant is removed by those who may write it, while they may.
            requireMarkingRules(connection, table, result.rowids, context);
            raise(messaging_rules::refusedDelete(connection, table, result.rowids, context));
            // Must happen before the DELETE; answerWrite could not find the rows afterwards.
            if (representation)
                rows = rowsById(connection, request, context, result.rowids);
            // Tables that are not synced leave no copy behind. The copy reads from the table, so
            // it too has to come before the DELETE.
            if (table.synced)
                keepDeletedCopies(connection, request, result.rowids);
            SqlParams params;
            const std::string sql = "DELETE FROM " + quoted(table.name) + " WHERE rowid"
                + rowidsMatch(connection.dialect(), result.rowids, params);
            connection.prepare(sql).bindAll(params.values()).run();
            return result;
        });
}

RestService::MatchedRows RestService::matchBeforeWriting(const Request& request) const
{
    // The filters, however costly, run on a reading connection: the writers' queue waits for none of them.
    MatchedRows matched;
    // The version is taken before the rows are read. A write that falls between the two then shows
    // as a change and makes targets match again; taken afterwards, it would go unnoticed.
    matched.tableVersion = m_database.tableVersion(request.table.name);
    matched.rowids = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, request.caller);
        return matching(connection, request, context, nullptr, true);
    });
    return matched;
}

// Finds the rowids the caller may read and, with withFilters, the request's filters accept. A null
// among searches the whole table; otherwise the result is a part of that list.
std::vector<std::int64_t> RestService::matching(Connection& connection, const Request& request,
    const AccessContext& context, const std::vector<std::int64_t>* among, bool withFilters) const
{
    // Rows the caller may not read are not there for the filters: a write learns nothing of them, and a
    // school's broad write is not refused for another school's rows that its filters also match.
    SqlParams params;
    QueryCompiler compiler(m_catalog, m_policy, context, request.query, params);
    std::string sql = "SELECT t0.rowid FROM " + quoted(request.table.name) + " AS t0 WHERE ";
    if (among)
        sql += "t0.rowid" + rowidsMatch(connection.dialect(), *among, params) + " AND ";
    sql += m_policy.predicate(request.table, "t0", readAccess, context, params);
    // The empty select keeps the condition to the filters, as rowids are all that is read here.
    if (withFilters)
        sql += " AND " + compiler.where(request.table, "t0", {});
    Statement statement = connection.prepare(sql);
    statement.bindAll(params.values());
    std::vector<std::int64_t> rowids;
    while (statement.step())
        rowids.push_back(statement.integer(0));
    return rowids;
}

// Confirms inside the write what was matched before it. The result can lose rows but gains none: a
// row that began to match in the meantime is left alone.
std::vector<std::int64_t> RestService::targets(Connection& connection, const Request& request,
    const AccessContext& context, unsigned access, const MatchedRows& matched) const
{
    if (matched.rowids.empty())
        return {};
    // Matched again, over those rows alone, only when another write changed the table since they were read.
    const bool changed = m_database.tableVersion(request.table.name) != matched.tableVersion;
    // The read rights are applied in both cases; the filters are repeated only after a change,
    // since for an unchanged table they were answered already.
    std::vector<std::int64_t> rowids = matching(connection, request, context, &matched.rowids, changed);
    // Rows the caller cannot read have dropped out silently by now. A row they can read but may
    // not write refuses the whole request, so no part of it is written.
    requireAllowed(connection, request.table, rowids, access, context);
    return rowids;
}

void RestService::requireAllowed(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    unsigned access, const AccessContext& context) const
{
    if (refusedAmong(connection, table, rowids, access, context) > 0)
        throw pg::rowSecurity(table.name);
}

// Counts the rows among these that the caller has no such right to. A rowid that is no longer in
// the table is not counted.
std::int64_t RestService::refusedAmong(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, unsigned access, const AccessContext& context) const
{
    if (rowids.empty())
        return 0;
    SqlParams params;
    const std::string ids = rowidsMatch(connection.dialect(), rowids, params);
    const std::string allowed = m_policy.predicate(table, "t0", access, context, params);
    // A predicate that is plainly true refuses nobody, so the query is spared.
    if (allowed == sqlTrue)
        return 0;
    // A predicate can come out NULL. NOT NULL is NULL again and the row would slip out of the
    // count, so coalesce makes it false and the row counts as refused.
    const auto refused = connection.scalar("SELECT count(*) FROM " + quoted(table.name) + " AS t0 WHERE t0.rowid" + ids
            + " AND NOT coalesce(" + allowed + ", FALSE)",
        params.values());
    return refused ? std::get<std::int64_t>(*refused) : 0;
}

void RestService::requireInsertable(Connection& connection, const TableDef& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context) const
{
    // The new row is checked before it is written, as the hosted database checks row security before its
    // unique keys: a refused caller learns nothing about the rows already there.
    SqlParams params;
    // The values are shaped as a one-row query named t0, so the predicate written for the stored
    // table works on a row that is not stored yet.
    const std::string row = proposedRow(table, values, params);
    const std::string allowed = m_policy.predicate(table, "t0", insertAccess, context, params);
    if (allowed != sqlTrue) {
        const auto verdict
            = connection.scalar("SELECT coalesce(" + allowed + ", FALSE) FROM (" + row + ") AS t0", params.values());
        // No verdict counts as a refusal, just like a false one.
        if (!verdict || std::get<std::int64_t>(*verdict) == 0)
            throw pg::rowSecurity(table.name);
    }
    Policy::RowValues proposed;
    for (const auto& [column, value] : values)
        proposed[column->name] = valueText(value);
    // An insert sets the whole row, so its references are checked in all columns, where an update
    // passes just those it writes.
    std::vector<std::string> columns;
    for (const auto& column : table.columns)
        columns.push_back(column.name);
    // A column missing from the map yields an empty value here, and referenceRefusal answers that
    // with the row-level error.
    if (const auto refused = m_policy.refusedReference(connection, table, proposed, columns, context))
        throw referenceRefusal(connection, table, *refused, proposed[*refused]);
}

// Builds each row as it would be after the write, the stored values overlaid with the new ones,
// and asks the policy about the written columns. The stored part is needed because a reference is
// judged together with the rest of its row.
void RestService::requireReferences(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context) const
{
    // Checked before the write: the rows as they will be, while nothing they are about to say counts yet.
    const std::vector<std::string> columns = columnNames(values);
    if (rowids.empty() || !touchesReferences(table, columns))
        return;
    // The columns are listed in the order of the table definition, so the index in the loop below
    // fits the result column.
    std::string list;
    for (const auto& column : table.columns)
        list += (list.empty() ? "" : ", ") + quoted(column.name);
    for (const auto rowid : rowids) {
        Policy::RowValues row;
        {
            // The block ends the statement before the policy runs queries of its own on this
            // connection. A row that is gone is skipped.
            Statement statement
                = connection.prepare("SELECT " + list + " FROM " + quoted(table.name) + " WHERE rowid = ?1");
            statement.bind(1, rowid);
            if (!statement.step())
                continue;
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const int index = int(i);
                row[table.columns[i].name]
                    = statement.isNull(index) ? std::nullopt : std::optional<std::string>(statement.text(index));
            }
        }
        for (const auto& [column, value] : values)
            row[column->name] = valueText(value);
        if (const auto refused = m_policy.refusedReference(connection, table, row, columns, context))
            throw referenceRefusal(connection, table, *refused, row[*refused]);
    }
}

// Reads rows back as the request's select shapes them. Rows the caller may not read are left out,
// so the result can be shorter than the list of rowids.
std::vector<std::string> RestService::rowsById(Connection& connection, const Request& request,
    const AccessContext& context, const std::vector<std::int64_t>& rowids) const
{
    SqlParams params;
    QueryCompiler compiler(m_catalog, m_policy, context, request.query, params);
    const std::string row = compiler.rowJson(request.table, "t0", request.query.select);
    const std::string readable = m_policy.predicate(request.table, "t0", readAccess, context, params);
    // Rows come back in the order they were written.
    const std::string sql = rowids.size() == 1 ? "SELECT " + row + " FROM " + quoted(request.table.name)
            + " AS t0 WHERE t0.rowid = " + params.add(rowids.front()) + " AND " + readable
                                               : "SELECT " + row + " FROM json_each(" + params.add(idList(rowids))
            + ") AS j JOIN " + quoted(request.table.name) + " AS t0 ON t0.rowid = CAST(j.value AS BIGINT) WHERE "
            + readable + " ORDER BY j.key";
    Statement statement = connection.prepare(sql);
    statement.bindAll(params.values());
    std::vector<std::string> rows;
    while (statement.step())
        rows.push_back(statement.text(0));
    return rows;
}

// Stores a JSON copy of the rows about to be deleted, grouped in batches. Deletes of one upload
// share a batch through their tag; a delete without a usable tag gets a batch of its own.
void RestService::keepDeletedCopies(
    Connection& connection, const Request& request, const std::vector<std::int64_t>& rowids) const
{
    const TableDef& table = request.table;
    // The deletes of one uploaded transaction name it in a header: their rows join the batch its first delete
    // began. Only the caller's own batches are looked at.
    const std::string tag = request.http.get_header_value(domain::kUploadBatchHeader);
    constexpr std::size_t longestTag = 64;
    // A batch is looked up by person and tag together, so the tag counts for signed-in callers
    // only. A tag longer than 64 bytes is treated as if none was sent.
    const bool tagged = request.caller.signedIn() && !tag.empty() && tag.size() <= longestTag;
    std::optional<SqlValue> batch;
    if (tagged)
        batch
            = connection.scalar("SELECT batch_id FROM deleted_record WHERE deleted_by = ?1 AND batch_tag = ?2 LIMIT 1",
                {request.caller.uid, tag});
    // The next free number: 42 after a highest of 41, and 1 for an empty table. This also serves
    // the first delete of a tag, which later ones then find.
    if (!batch)
        batch = connection.scalar("SELECT coalesce(max(batch_id), 0) + 1 FROM deleted_record");
    SqlParams params;
    const std::string batchId = params.add(batch ? *batch : SqlValue(std::int64_t(1)));
    const std::string batchTag = params.add(tagged ? SqlValue(tag) : SqlValue());
    const std::string tableName = params.add(table.name);
    const std::string deletedBy = params.add(request.caller.signedIn() ? SqlValue(request.caller.uid) : SqlValue());
    const std::string ids = rowidsMatch(connection.dialect(), rowids, params);
    // Builds an SQL expression that writes the row as a JSON object in the database. For the
    // columns id and name it joins {"id": with the value, ,"name": with the value, and a closing
    // brace. Joining with NULL gives NULL, so columnJson has to produce a text for an empty column
    // too.
    std::string rowData;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const auto& column = table.columns[i];
        rowData += (i ? " || " : "") + params.add((i ? "," : "{") + jsonString(column.name) + ":") + " || "
            + columnJson(column, "t0." + quoted(column.name));
    }
    rowData += " || '}'";
    // A school row belongs to itself, other rows to the school in their school_id, and tables
    // without that column are kept with no school.
    const std::string school = table.name == "school" ? "t0.\"id\""
        : table.column("school_id")                   ? "t0.\"school_id\""
                                                      : "NULL";
    // One statement copies the whole set, so its rows share the batch, the person and the tag.
    const std::string sql
        = "INSERT INTO deleted_record (batch_id, school_id, table_name, row_id, row_data, deleted_at, "
          "deleted_by, batch_tag) SELECT "
        + batchId + ", " + school + ", " + tableName + ", t0.\"id\", " + rowData + ", " + nowSql + ", " + deletedBy
        + ", " + batchTag + " FROM " + quoted(table.name) + " AS t0 WHERE t0.rowid" + ids;
    connection.prepare(sql).bindAll(params.values()).run();
}

// Calls a procedure by its name and the names of its arguments, taken from the JSON body of a POST
// or the query string of a GET. The procedure's own flag decides whether it runs as a read or a
// write.
void RestService::serveProcedure(const httplib::Request& http, httplib::Response& response)
{
    serving(m_gateway, http, response, [&](const Caller& caller, const std::string& name) {
        QJsonObject arguments;
        if (http.method == "POST") {
            const QJsonDocument document = parseBody(http, m_settings.jsonMaxBytes);
            // An empty body arrives as a null document and stands for no arguments; an array is
            // refused.
            if (!document.isNull() && !document.isObject())
                throw pg::invalidBody("Empty or invalid json");
            arguments = document.object();
        } else {
            // Query values reach the procedure as strings, without conversion here. The key
            // parameter belongs to the gateway and would spoil the match by names. When a name
            // comes twice the later value replaces the earlier one.
            for (const auto& [key, value] : queryParameters(http)) {
                if (key != "apikey")
                    arguments.insert(QString::fromStdString(key), QString::fromStdString(value));
            }
        }
        std::vector<std::string> names;
        for (const auto& key : arguments.keys())
            names.push_back(key.toStdString());
        const RpcFunction* function = m_procedures.find(name, names);
        if (!function) {
            std::string list;
            for (const auto& argument : names)
                list += (list.empty() ? "" : ", ") + argument;
            throw PgError("PGRST202",
                "Could not find the function public." + name + "(" + list + ") in the schema cache",
                "Searched for the function public." + name
                    + " with the given parameter names, but no matches were found in the schema cache.");
        }
        // The access context is read on the same connection as the procedure runs on, and again if
        // a write is started anew.
        const auto run = [&](Connection& connection) {
            const AccessContext context = m_policy.context(connection, caller);
            RpcCall call {connection, caller, context, m_policy, m_catalog, arguments};
            return function->body(call);
        };
        const RpcResult result = function->writes ? m_database.write(run) : m_database.read(run);
        // A procedure without a result is answered with 204 and no body, which differs from one
        // that returns a JSON null.
        if (!result) {
            sendEmpty(response, 204);
            return;
        }
        sendJson(response, 200, compactJson(*result));
    });
}

} // namespace quillora::backend

#include "sync/sync_service.h"

#include "db/database.h"
#include "http/deferral.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "policy/policy.h"
#include "rest/values.h"
#include "sync/op_log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace quillora::backend {

namespace {

constexpr int defaultLimit = 1000;
constexpr int maxLimit = 10000;
constexpr int maxWaitSeconds = 55;
constexpr std::chrono::milliseconds pullCatchUp {2000};
// A write checkpoint waits this long at most for the log: behind another school's bulk write, the device is told to
// ask again rather than held (and its thread with it) until the log has taken the whole bulk in.
constexpr std::chrono::milliseconds checkpointCatchUp {5000};

void sendError(httplib::Response& response, int status, const std::string& code, const std::string& description)
{
    sendJson(response, status,
        R"({"error":{"code":")" + code + R"(","status":)" + std::to_string(status) + R"(,"description":)"
            + jsonString(description) + "}}");
}

struct Change {
    std::int64_t op;
    // The name in the answer's set of buckets, not copied for every change; a set keeps its elements where they
    // are when the answer is moved.
    const std::string* bucket;
    std::string table;
    std::string id;
    std::optional<std::string> data;
    std::int64_t checksum = 0;
};

struct PullAnswer {
    std::int64_t checkpoint = 0;
    std::int64_t nextAfter = 0;
    bool hasMore = false;
    std::set<std::string> buckets;
    std::map<std::string, OpLog::Totals> totals;
    std::vector<std::string> removed;
    std::vector<std::string> reset;
    std::vector<Change> changes;

    bool worthSending() const { return !changes.empty() || !removed.empty() || !reset.empty(); }
};

void appendNumber(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

void appendNames(std::string& out, const std::vector<std::string>& names)
{
    out += '[';
    for (const auto& name : names) {
        if (&name != &names.front())
            out += ',';
        appendJsonString(out, name);
    }
    out += ']';
}

// The answer's text, written into one buffer sized for it beforehand: an answer of thousands of changes is a few
// megabytes, which growing as it goes (and joining pieces) would copy several times over.
std::string render(const PullAnswer& answer, std::int64_t expiresIn)
{
    std::size_t size = 256;
    for (const auto& bucket : answer.buckets)
        size += bucket.size() + 64;
    for (const auto& name : answer.removed)
        size += name.size() + 4;
    for (const auto& name : answer.reset)
        size += name.size() + 4;
    for (const auto& change : answer.changes) {
        size += 120 + change.bucket->size() + change.table.size() + change.id.size()
            + (change.data ? change.data->size() : 0);
    }
    std::string body;
    body.reserve(size);
    body += R"({"checkpoint":")";
    appendNumber(body, answer.checkpoint);
    body += R"(","next_after":")";
    appendNumber(body, answer.nextAfter);
    body += R"(","has_more":)";
    body += answer.hasMore ? "true" : "false";
    body += R"(,"buckets":[)";
    bool first = true;
    for (const auto& bucket : answer.buckets) {
        body += first ? R"({"name":)" : R"(,{"name":)";
        appendJsonString(body, bucket);
        if (const auto found = answer.totals.find(bucket); found != answer.totals.end()) {
            body += R"(,"count":)";
            appendNumber(body, found->second.count);
            body += R"(,"checksum":)";
            appendNumber(body, found->second.checksum);
        }
        body += '}';
        first = false;
    }
    body += R"(],"removed_buckets":)";
    appendNames(body, answer.removed);
    body += R"(,"reset_buckets":)";
    appendNames(body, answer.reset);
    body += R"(,"changes":[)";
    first = true;
    for (const auto& change : answer.changes) {
        body += first ? R"({"op_id":")" : R"(,{"op_id":")";
        appendNumber(body, change.op);
        body += R"(","bucket":)";
        appendJsonString(body, *change.bucket);
        body += change.data ? R"(,"op":"put","table":)" : R"(,"op":"remove","table":)";
        appendJsonString(body, change.table);
        body += R"(,"id":)";
        appendJsonString(body, change.id);
        // The row's JSON object as the log stores it, with the checksum of that text.
        if (change.data) {
            body += R"(,"data":)";
            body += *change.data;
            body += R"(,"checksum":)";
            appendNumber(body, change.checksum);
        }
        body += '}';
        first = false;
    }
    body += R"(],"token_expires_in":)";
    appendNumber(body, expiresIn);
    body += '}';
    return body;
}

} // namespace

SyncService::SyncService(Database& database, const Policy& policy, const Gateway& gateway, std::shared_ptr<OpLog> log)
    : m_database(database)
    , m_policy(policy)
    , m_gateway(gateway)
    , m_log(std::move(log))
{
}

void SyncService::mount(httplib::Server& server)
{
    server.Post("/sync/v1/pull",
        [this](const httplib::Request& request, httplib::Response& response) { pull(request, response); });
    server.Get("/sync/v1/write-checkpoint",
        [this](const httplib::Request& request, httplib::Response& response) { writeCheckpoint(request, response); });
}

namespace {

// The caller of a sync request: "Bearer <token>" or "Token <token>"; nullopt after answering 401.
std::optional<Caller> syncCaller(const Gateway& gateway, const httplib::Request& request, httplib::Response& response)
{
    httplib::Request copy;
    const httplib::Request* checked = &request;
    const std::string header = request.get_header_value("Authorization");
    if (header.rfind("Token ", 0) == 0) {
        copy.headers.emplace("Authorization", "Bearer " + header.substr(6));
        checked = &copy;
    }
    const Gateway::Bearer bearer = gateway.bearer(*checked);
    if (bearer.status == Gateway::TokenStatus::valid && bearer.caller.signedIn())
        return bearer.caller;
    sendError(response, 401, "PSYNC_S2106",
        bearer.status == Gateway::TokenStatus::expired                 ? "JWT has expired"
            : bearer.status == Gateway::TokenStatus::ended             ? "The session of the token has ended"
            : bearer.status == Gateway::TokenStatus::secondStepMissing ? "The second sign-in step is missing"
                                                                       : "Authentication required");
    return std::nullopt;
}

} // namespace

void SyncService::pull(const httplib::Request& request, httplib::Response& response)
{
    const auto caller = syncCaller(m_gateway, request, response);
    if (!caller)
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        sendError(response, 400, "PSYNC_S2001", "The request body is not a JSON object");
        return;
    }
    const QJsonObject body = document.object();
    std::map<std::string, std::int64_t> cursors;
    const QJsonObject given = body.value(QLatin1String("buckets")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it) {
        bool ok = false;
        const qlonglong after = it.value().toString().toLongLong(&ok);
        cursors[it.key().toStdString()] = ok && after > 0 ? after : 0;
    }
    const int limit = std::clamp(body.value(QLatin1String("limit")).toInt(defaultLimit), 1, maxLimit);
    const int waitSeconds = std::clamp(body.value(QLatin1String("wait_s")).toInt(0), 0, maxWaitSeconds);
    // A pull that waits hands its thread back and is run again after each committed write until its deadline.
    const auto deadline = deferral::since() + std::chrono::seconds(waitSeconds);

    // Writes committed before the pull are in its answer, unless the log is far behind (a bulk write being taken
    // in): then the pull answers what the log holds after a short while, as a page with more to come, so that the
    // device pulls again at once and takes no checkpoint as complete before the log has all of them.
    const bool caughtUp = m_log->catchUp(pullCatchUp);
    const PullAnswer answer = m_database.read([&](Connection& connection) {
        PullAnswer found;
        const AccessContext context = m_policy.context(connection, *caller);
        found.buckets = m_log->entitlement(connection, context);
        found.checkpoint = OpLog::lastOp(connection);
        for (const auto& [name, after] : cursors) {
            if (!found.buckets.count(name))
                found.removed.push_back(name);
            else if (after > found.checkpoint)
                found.reset.push_back(name);
        }
        std::vector<Change> candidates;
        // Once more than `limit` candidates are known, no op after the first `limit + 1` of them can be in the
        // answer: the buckets read after that stop there, so an answer reads about its own rows, not a page per
        // bucket.
        std::int64_t upTo = found.checkpoint;
        for (const auto& bucket : found.buckets) {
            const auto cursor = cursors.find(bucket);
            std::int64_t after = cursor == cursors.end() ? 0 : cursor->second;
            if (after > found.checkpoint)
                after = 0;
            Statement rows = connection.prepare("SELECT op_id, tbl, row_id, data, crc FROM qs_row WHERE bucket = ?1 "
                                                "AND op_id > ?2 AND op_id <= ?3 ORDER BY op_id LIMIT ?4");
            rows.bind(1, bucket).bind(2, after).bind(3, upTo).bind(4, std::int64_t(limit) + 1);
            while (rows.step()) {
                candidates.push_back({rows.integer(0), &bucket, rows.text(1), rows.text(2),
                    rows.isNull(3) ? std::nullopt : std::optional<std::string>(rows.text(3)), rows.integer(4)});
            }
            if (candidates.size() > std::size_t(limit)) {
                const auto nth = candidates.begin() + limit;
                std::nth_element(candidates.begin(), nth, candidates.end(),
                    [](const Change& a, const Change& b) { return a.op < b.op; });
                upTo = nth->op; // the ops equal to it stay: one op's rows go together
                std::erase_if(candidates, [upTo](const Change& change) { return change.op > upTo; });
            }
        }
        std::sort(candidates.begin(), candidates.end(),
            [](const Change& a, const Change& b) { return a.op < b.op || (a.op == b.op && *a.bucket < *b.bucket); });
        std::size_t taken = std::min(candidates.size(), std::size_t(limit));
        while (taken > 0 && taken < candidates.size() && candidates[taken].op == candidates[taken - 1].op)
            ++taken;
        // Ops after the bound were left unread: where the answer took every candidate (ties with the bound's op),
        // there may be more after them.
        const bool cut = taken < candidates.size() || upTo < found.checkpoint;
        found.hasMore = cut || !caughtUp;
        candidates.resize(taken);
        found.changes = std::move(candidates);
        found.nextAfter = cut ? found.changes.back().op : found.checkpoint;
        if (!found.hasMore) {
            for (const auto& bucket : found.buckets)
                found.totals[bucket] = OpLog::totals(connection, bucket);
        }
        return found;
    });
    // A bucket the device has not heard of yet is news even when it is empty.
    bool newBucket = false;
    for (const auto& bucket : answer.buckets)
        newBucket = newBucket || !cursors.count(bucket);
    if (!answer.worthSending() && !answer.hasMore && !newBucket && deferral::mayWait()
        && std::chrono::steady_clock::now() < deadline) {
        deferral::wait(deadline);
        return;
    }
    const qint64 exp = caller->claims.value(QLatin1String("exp")).toVariant().toLongLong();
    const qint64 expiresIn = std::max<qint64>(0, exp - QDateTime::currentSecsSinceEpoch());
    sendJson(response, 200, render(answer, expiresIn));
}

void SyncService::writeCheckpoint(const httplib::Request& request, httplib::Response& response)
{
    if (!syncCaller(m_gateway, request, response))
        return;
    // The caller's own writes have committed: the checkpoint is one the log has reached with them.
    if (!m_log->catchUp(checkpointCatchUp)) {
        response.set_header("Retry-After", "1");
        sendError(response, 503, "PSYNC_S2003", "The sync log is still taking in recent writes; ask again shortly");
        return;
    }
    const std::int64_t last = m_database.read([](Connection& connection) { return OpLog::lastOp(connection); });
    sendJson(response, 200, R"({"write_checkpoint":")" + std::to_string(last) + R"("})");
}

} // namespace quillora::backend

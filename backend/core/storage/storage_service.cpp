#include "storage/storage_service.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "db/database.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "keys.h"
#include "policy/policy.h"
#include "settings.h"
#include "storage/object_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace quillora::backend {

namespace {

// A refusal of the storage service: the real status goes in the body, the HTTP status is 400 (500 stays 500).
class StorageError : public std::runtime_error {
public:
    StorageError(int status, std::string code, std::string error, const std::string& message)
        : std::runtime_error(message)
        , m_status(status)
        , m_code(std::move(code))
        , m_error(std::move(error))
    {
    }
    void send(httplib::Response& response) const
    {
        response.headers.clear();
        sendJson(response, m_status >= 500 ? m_status : 400,
            QJsonObject {{QLatin1String("statusCode"), QString::number(m_status)},
                {QLatin1String("code"), QString::fromStdString(m_code)},
                {QLatin1String("error"), QString::fromStdString(m_error)},
                {QLatin1String("message"), QString::fromUtf8(what())}});
    }

private:
    int m_status;
    std::string m_code;
    std::string m_error;
};

StorageError notFound()
{
    return StorageError(404, "NoSuchKey", "not_found", "Object not found");
}

StorageError denied()
{
    return StorageError(403, "AccessDenied", "Unauthorized", "new row violates row-level security policy");
}

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string encodeSegments(const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (!out.empty() || start > 0)
            out += '/';
        out += QUrl::toPercentEncoding(q(path.substr(start, end - start))).toStdString();
        start = end + 1;
    }
    return out;
}

struct ObjectRow {
    std::string id;
    std::string name;
    std::string contentType;
    std::string cacheControl;
    std::int64_t size = 0;
    std::string etag;
    std::string owner;
    std::string createdAt;
    std::string updatedAt;
};

const char* const objectColumns = "id, name, content_type, cache_control, size, etag, owner, created_at, updated_at";

ObjectRow readObject(const Statement& statement)
{
    return {statement.text(0), statement.text(1), statement.text(2), statement.text(3), statement.integer(4),
        statement.text(5), statement.text(6), statement.text(7), statement.text(8)};
}

std::optional<ObjectRow> findObject(Connection& connection, const std::string& bucket, const std::string& name)
{
    Statement statement = connection.prepare(
        std::string("SELECT ") + objectColumns + " FROM storage_object WHERE bucket = ?1 AND name = ?2");
    statement.bindAll({bucket, name});
    if (!statement.step())
        return std::nullopt;
    return readObject(statement);
}

QJsonObject objectJson(const std::string& bucket, const ObjectRow& row, const std::string& shownName)
{
    return {{QLatin1String("name"), q(shownName)}, {QLatin1String("bucket_id"), q(bucket)},
        {QLatin1String("id"), q(row.id)},
        {QLatin1String("owner"), row.owner.empty() ? QJsonValue() : QJsonValue(q(row.owner))},
        {QLatin1String("updated_at"), q(row.updatedAt)}, {QLatin1String("created_at"), q(row.createdAt)},
        {QLatin1String("last_accessed_at"), q(row.updatedAt)},
        {QLatin1String("metadata"),
            QJsonObject {{QLatin1String("eTag"), q(row.etag)}, {QLatin1String("size"), double(row.size)},
                {QLatin1String("mimetype"), q(row.contentType)}, {QLatin1String("cacheControl"), q(row.cacheControl)},
                {QLatin1String("lastModified"), q(row.updatedAt)}, {QLatin1String("contentLength"), double(row.size)},
                {QLatin1String("httpStatusCode"), 200}}}};
}

QJsonObject jsonBody(const httplib::Request& request, std::int64_t limit)
{
    if (std::int64_t(request.body.size()) > limit)
        throw StorageError(413, "EntityTooLarge", "Payload too large", "The request body is too large");
    if (request.body.empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageError(400, "InvalidRequest", "Bad Request", "The body is not a JSON object");
    return document.object();
}

// The lifetime a signing request asks for, in seconds.
std::int64_t expiresInOf(const QJsonObject& body)
{
    const std::int64_t expiresIn = body.value(QLatin1String("expiresIn")).toInteger();
    if (expiresIn <= 0)
        throw StorageError(400, "InvalidRequest", "Bad Request", "expiresIn must be a positive number of seconds");
    // A signed address cannot be withdrawn: it lives a week at the most.
    constexpr std::int64_t longestLifetime = 7 * 24 * 3600;
    if (expiresIn > longestLifetime)
        throw StorageError(400, "InvalidRequest", "Bad Request", "expiresIn must be at most 604800 seconds (7 days)");
    return expiresIn;
}

} // namespace

struct StorageService::Target {
    std::string bucket;
    std::string path;
};

StorageService::StorageService(
    Database& database, const Policy& policy, const Keys& keys, const Gateway& gateway, const Settings& settings)
    : m_database(database)
    , m_policy(policy)
    , m_gateway(gateway)
    , m_settings(settings)
    , m_signingKey(keys.derived("storage-url"))
    , m_root(settings.dataDir / "storage")
{
    for (const auto& bucket : buckets())
        std::filesystem::create_directories(m_root / bucket);
}

const std::vector<std::string>& StorageService::buckets()
{
    static const std::vector<std::string> names = {"avatars", "student-photos", "school-documents", "report-cards",
        "signatures", "message-attachments", "library"};
    return names;
}

void StorageService::mount(httplib::Server& server)
{
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    const auto guarded = [this](Handler handler, bool needsKey) {
        return [this, handler, needsKey](const httplib::Request& request, httplib::Response& response) {
            if (needsKey && m_gateway.refuseWithoutKey(request, response))
                return;
            try {
                handler(request, response);
            } catch (const StorageError& error) {
                error.send(response);
            }
        };
    };
    const auto route = [this, guarded](void (StorageService::*member)(const httplib::Request&, httplib::Response&),
                           bool needsKey = true) {
        return guarded([this, member](const httplib::Request& request,
                           httplib::Response& response) { (this->*member)(request, response); },
            needsKey);
    };
    const std::string object = "/storage/v1/object";
    server.Post(object + R"(/sign/([^/]+)/(.+))", route(&StorageService::sign));
    server.Post(object + R"(/sign/([^/]+))", route(&StorageService::signMany));
    server.Get(object + R"(/sign/([^/]+)/(.+))", route(&StorageService::fetchSigned, false));
    server.Post(object + R"(/list/([^/]+))", route(&StorageService::list));
    server.Get(object + R"(/authenticated/([^/]+)/(.+))", route(&StorageService::download));
    server.Get(object + R"(/public/([^/]+)/(.+))",
        guarded(
            [](const httplib::Request&, httplib::Response&) {
                throw StorageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
            },
            false));
    server.Post(object + R"(/([^/]+)/(.+))",
        guarded(
            [this](const httplib::Request& request, httplib::Response& response) { upload(request, response, false); },
            true));
    server.Put(object + R"(/([^/]+)/(.+))",
        guarded(
            [this](const httplib::Request& request, httplib::Response& response) { upload(request, response, true); },
            true));
    server.Get(object + R"(/([^/]+)/(.+))", route(&StorageService::download));
    server.Delete(object + R"(/([^/]+)/(.+))", route(&StorageService::removeOne));
    server.Delete(object + R"(/([^/]+))", route(&StorageService::removeMany));
}

Caller StorageService::requireCaller(const httplib::Request& request) const
{
    const Gateway::Bearer bearer = m_gateway.bearer(request);
    switch (bearer.status) {
    case Gateway::TokenStatus::expired:
        throw StorageError(403, "InvalidJWT", "Unauthorized", "\"exp\" claim timestamp check failed");
    case Gateway::TokenStatus::ended:
        throw StorageError(403, "InvalidJWT", "Unauthorized", "the session of the token has ended");
    case Gateway::TokenStatus::secondStepMissing:
        throw StorageError(403, "AccessDenied", "Unauthorized", "the account asks for its second sign-in step (aal2)");
    case Gateway::TokenStatus::badSignature:
        throw StorageError(403, "InvalidJWT", "Unauthorized", "invalid signature");
    case Gateway::TokenStatus::malformed:
        throw StorageError(400, "InvalidJWT", "Bad Request", "jwt malformed");
    case Gateway::TokenStatus::none:
    case Gateway::TokenStatus::valid:
        break;
    }
    return bearer.caller;
}

StorageService::Target StorageService::target(const httplib::Request& request) const
{
    Target target {request.matches[1], request.matches.size() > 2 ? std::string(request.matches[2]) : std::string()};
    if (std::find(buckets().begin(), buckets().end(), target.bucket) == buckets().end())
        throw StorageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
    if (request.matches.size() > 2) {
        if (const auto problem = objectPathProblem(target.path))
            throw StorageError(400, "InvalidKey", "Invalid Key", "Invalid key: " + *problem);
    }
    return target;
}

std::filesystem::path StorageService::fileOf(const std::string& bucket, const std::string& path) const
{
    const std::filesystem::path bucketDir = m_root / bucket;
    std::filesystem::path file = bucketDir / path;
    // The name was checked for form; this also refuses a way out through a link placed in the folder.
    const auto resolved = std::filesystem::weakly_canonical(file);
    const auto base = std::filesystem::weakly_canonical(bucketDir);
    const auto [baseEnd, fileIt] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd != base.end())
        throw StorageError(400, "InvalidKey", "Invalid Key", "Invalid key: the object name leaves its bucket");
    return file;
}

void StorageService::upload(const httplib::Request& request, httplib::Response& response, bool alwaysUpsert)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    std::string content = request.body;
    std::string contentType = request.get_header_value("Content-Type");
    std::string cacheControl = request.get_header_value("Cache-Control");
    if (request.is_multipart_form_data()) {
        const auto file = std::find_if(
            request.files.begin(), request.files.end(), [](const auto& part) { return !part.second.filename.empty(); });
        if (file == request.files.end())
            throw StorageError(400, "InvalidRequest", "Bad Request", "The form holds no file");
        content = file->second.content;
        contentType = file->second.content_type;
        if (request.has_file("cacheControl"))
            cacheControl = "max-age=" + request.get_file_value("cacheControl").content;
    }
    if (contentType.empty())
        contentType = "application/octet-stream";
    if (cacheControl.empty())
        cacheControl = "max-age=3600";
    if (std::int64_t(content.size()) > m_settings.storageMaxBytes)
        throw StorageError(413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");
    const bool upsert = alwaysUpsert || request.get_header_value("x-upsert") == "true";

    // Nothing is made on disk for a caller who may not write here (checked again when the row is written).
    const bool allowed = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        return m_policy.storageAllowed(connection, context, where.bucket, where.path, insertAccess | updateAccess);
    });
    if (!allowed)
        throw denied();
    const std::filesystem::path file = fileOf(where.bucket, where.path);
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path temporary = file.parent_path() / (".upload-" + randomUuid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        out.close();
        if (!out) {
            // A full disk leaves no partial file behind.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw StorageError(500, "InternalError", "Internal Server Error", "The object could not be stored");
        }
    }
    try {
        const std::string id = m_database.write([&](Connection& connection) {
            const AccessContext context = m_policy.context(connection, caller);
            if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, insertAccess | updateAccess))
                throw denied();
            const auto existing = findObject(connection, where.bucket, where.path);
            if (existing && !upsert)
                throw StorageError(409, "Duplicate", "Duplicate", "The resource already exists");
            const std::string now = isoNow();
            const std::string objectId = existing ? existing->id : randomUuid();
            connection
                .prepare(
                    "INSERT INTO storage_object (id, bucket, name, content_type, cache_control, size, etag, owner, "
                    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9) ON CONFLICT (bucket, "
                    "name) DO UPDATE SET content_type = excluded.content_type, cache_control = "
                    "excluded.cache_control, size = excluded.size, etag = excluded.etag, updated_at = "
                    "excluded.updated_at")
                .bindAll({objectId, where.bucket, where.path, contentType, cacheControl, std::int64_t(content.size()),
                    "\"" + hexEncode(sha256(content)).substr(0, 32) + "\"",
                    caller.signedIn() ? SqlValue(caller.uid) : SqlValue(), now})
                .run();
            std::filesystem::rename(temporary, file);
            return objectId;
        });
        sendJson(response, 200,
            QJsonObject {{QLatin1String("Id"), q(id)}, {QLatin1String("Key"), q(where.bucket + "/" + where.path)}});
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

void StorageService::sendObject(const std::string& bucket, const std::string& path, httplib::Response& response) const
{
    const auto row = m_database.read([&](Connection& connection) { return findObject(connection, bucket, path); });
    const std::filesystem::path file = fileOf(bucket, path);
    std::ifstream in(file, std::ios::binary);
    if (!row || !in)
        throw notFound();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    response.status = 200;
    response.set_header("ETag", row->etag);
    response.set_header("Cache-Control", row->cacheControl);
    response.set_header("Last-Modified", row->updatedAt);
    response.set_content(bytes.str(), row->contentType.c_str());
}

void StorageService::download(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const bool allowed = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        return m_policy.storageAllowed(connection, context, where.bucket, where.path, readAccess);
    });
    if (!allowed)
        throw notFound();
    sendObject(where.bucket, where.path, response);
}

std::string StorageService::signedUrl(const std::string& bucket, const std::string& path, std::int64_t expiresIn) const
{
    const std::int64_t now = unixNow();
    const std::string token
        = signJwt({{QLatin1String("url"), q(bucket + "/" + path)}, {QLatin1String("iat"), double(now)},
                      {QLatin1String("exp"), double(now + expiresIn)}},
            m_signingKey);
    return "/object/sign/" + encodeSegments(bucket) + "/" + encodeSegments(path) + "?token=" + token;
}

void StorageService::sign(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = jsonBody(request, m_settings.jsonMaxBytes);
    const std::int64_t expiresIn = expiresInOf(body);
    const bool available = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        return m_policy.storageAllowed(connection, context, where.bucket, where.path, readAccess)
            && findObject(connection, where.bucket, where.path).has_value();
    });
    if (!available)
        throw notFound();
    sendJson(
        response, 200, QJsonObject {{QLatin1String("signedURL"), q(signedUrl(where.bucket, where.path, expiresIn))}});
}

void StorageService::signMany(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = jsonBody(request, m_settings.jsonMaxBytes);
    const std::int64_t expiresIn = expiresInOf(body);
    const QJsonArray answer = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        QJsonArray out;
        for (const auto& value : body.value(QLatin1String("paths")).toArray()) {
            const std::string path = value.toString().toStdString();
            const bool available = !objectPathProblem(path)
                && m_policy.storageAllowed(connection, context, where.bucket, path, readAccess)
                && findObject(connection, where.bucket, path).has_value();
            out.append(
                QJsonObject {{QLatin1String("error"),
                                 available ? QJsonValue()
                                           : QJsonValue(QLatin1String(
                                               "Either the object does not exist or you do not have access to it"))},
                    {QLatin1String("path"), q(path)},
                    {QLatin1String("signedURL"),
                        available ? QJsonValue(q(signedUrl(where.bucket, path, expiresIn))) : QJsonValue()}});
        }
        return out;
    });
    sendJson(response, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
}

void StorageService::fetchSigned(const httplib::Request& request, httplib::Response& response)
{
    const Target where = target(request);
    const JwtCheck check = verifyJwt(request.get_param_value("token"), m_signingKey, unixNow());
    if (check.status == JwtStatus::expired)
        throw StorageError(400, "InvalidJWT", "Bad Request", "jwt expired");
    if (check.status != JwtStatus::valid)
        throw StorageError(400, "InvalidJWT", "Bad Request",
            check.status == JwtStatus::malformed ? "jwt malformed" : "invalid signature");
    if (check.claims.value(QLatin1String("url")).toString().toStdString() != where.bucket + "/" + where.path)
        throw StorageError(400, "InvalidSignature", "Bad Request", "The token does not grant this object");
    sendObject(where.bucket, where.path, response);
}

void StorageService::removeOne(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    m_database.write([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        if (!findObject(connection, where.bucket, where.path))
            throw notFound();
        if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, deleteAccess))
            throw denied();
        connection.prepare("DELETE FROM storage_object WHERE bucket = ?1 AND name = ?2")
            .bindAll({where.bucket, where.path})
            .run();
        std::error_code ignored;
        std::filesystem::remove(fileOf(where.bucket, where.path), ignored);
    });
    sendJson(response, 200, std::string(R"({"message":"Successfully deleted"})"));
}

void StorageService::removeMany(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = jsonBody(request, m_settings.jsonMaxBytes);
    const QJsonArray removed = m_database.write([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        QJsonArray out;
        for (const auto& value : body.value(QLatin1String("prefixes")).toArray()) {
            const std::string path = value.toString().toStdString();
            if (objectPathProblem(path)
                || !m_policy.storageAllowed(connection, context, where.bucket, path, deleteAccess))
                continue;
            const auto row = findObject(connection, where.bucket, path);
            if (!row)
                continue;
            connection.prepare("DELETE FROM storage_object WHERE id = ?1").bind(1, row->id).run();
            std::error_code ignored;
            std::filesystem::remove(fileOf(where.bucket, path), ignored);
            out.append(objectJson(where.bucket, *row, path));
        }
        return out;
    });
    sendJson(response, 200, QJsonDocument(removed).toJson(QJsonDocument::Compact).toStdString());
}

void StorageService::list(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = jsonBody(request, m_settings.jsonMaxBytes);
    std::string prefix = body.value(QLatin1String("prefix")).toString().toStdString();
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    const std::string search = body.value(QLatin1String("search")).toString().toStdString();
    const long long limit = body.value(QLatin1String("limit")).toInteger(100);
    const long long offset = body.value(QLatin1String("offset")).toInteger(0);
    const bool descending = body.value(QLatin1String("sortBy")).toObject().value(QLatin1String("order")).toString()
        == QLatin1String("desc");
    const std::string start = prefix.empty() ? std::string() : prefix + "/";
    std::vector<std::pair<std::string, QJsonObject>> entries;
    m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        Statement statement = connection.prepare(std::string("SELECT ") + objectColumns
            + " FROM storage_object WHERE bucket = ?1 AND substr(name, 1, ?2) = ?3");
        statement.bindAll({where.bucket, std::int64_t(start.size()), start});
        std::set<std::string> folders;
        while (statement.step()) {
            const ObjectRow row = readObject(statement);
            if (!m_policy.storageAllowed(connection, context, where.bucket, row.name, readAccess))
                continue;
            const std::string rest = row.name.substr(start.size());
            const auto slash = rest.find('/');
            const std::string child = rest.substr(0, slash);
            if (!search.empty() && child.find(search) == std::string::npos)
                continue;
            if (slash == std::string::npos)
                entries.emplace_back(child, objectJson(where.bucket, row, child));
            else if (folders.insert(child).second)
                entries.emplace_back(child,
                    QJsonObject {{QLatin1String("name"), q(child)}, {QLatin1String("id"), QJsonValue()},
                        {QLatin1String("updated_at"), QJsonValue()}, {QLatin1String("created_at"), QJsonValue()},
                        {QLatin1String("last_accessed_at"), QJsonValue()}, {QLatin1String("metadata"), QJsonValue()}});
        }
    });
    std::sort(entries.begin(), entries.end(),
        [descending](const auto& a, const auto& b) { return descending ? a.first > b.first : a.first < b.first; });
    QJsonArray page;
    for (long long i = std::max(0ll, offset); i < (long long)entries.size() && (long long)page.size() < limit; ++i)
        page.append(entries[std::size_t(i)].second);
    sendJson(response, 200, QJsonDocument(page).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace quillora::backend

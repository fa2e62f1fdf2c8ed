/*
 * Serves the object storage routes, with each object held twice: its bytes in a file below m_root
 * and its details in a storage_object row. A request passes the wrapper that mount builds, which
 * may ask for a key and turns a thrown StorageError into the answer. The handler then resolves the
 * caller from the token, the bucket and path from the matched address, and puts the access
 * question to the policy inside a database callback. Uploads reach the disk under a temporary name
 * and are renamed once their row is saved. Downloads by signed address skip the caller and the
 * policy, and rest on the token that sign or signMany gave out earlier.
 */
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
#include "storage/object_rows.h"
#include "storage/storage_error.h"
#include "storage/storage_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace quillora::backend {

namespace {

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

// The lifetime a signing request asks for, in seconds.
std::int64_t expiresInOf(const QJsonObject& body)
{
    // A missing, textual or fractional value reads as 0 here, so the next check refuses it along
    // with negative numbers.
    const std::int64_t expiresIn = body.value(QLatin1String("expiresIn")).toInteger();
    if (expiresIn <= 0)
        throw StorageError(400, "InvalidRequest", "Bad Request", "expiresIn must be a positive number of seconds");
    // A signed address cannot be withdrawn: it lives a week at the most.
    constexpr std::int64_t longestLifetime = 7 * 24 * 3600;
    // The limit itself is allowed: 604800 passes and 604801 is refused.
    if (expiresIn > longestLifetime)
        throw StorageError(400, "InvalidRequest", "Bad Request", "expiresIn must be at most 604800 seconds (7 days)");
    // The result lies between 1 and 604800, so signedUrl can add it to the current time without a
    // check of its own.
    return expiresIn;
}

} // namespace

// The database, policy, gateway and settings are kept as references and must outlive the service.
// The two signing keys are derived under different labels, and fetchSigned checks tokens with
// m_signingKey only.
StorageService::StorageService(
    Database& database, const Policy& policy, const Keys& keys, const Gateway& gateway, const Settings& settings)
    : m_database(database)
    , m_policy(policy)
    , m_gateway(gateway)
    , m_settings(settings)
    , m_signingKey(keys.derived("storage-url"))
    , m_uploadSigningKey(keys.derived("storage-upload-url"))
    , m_root(settings.dataDir / "storage")
{
    // Folders already there are left as they are; one that cannot be made throws, and the service
    // is then not constructed.
    for (const auto& bucket : buckets())
        std::filesystem::create_directories(m_root / bucket);
    // This runs before mount can register a route, so no upload of this service is under way whose
    // temporary file the sweep could take.
    sweepUploadLeftovers();
}

void StorageService::sweepUploadLeftovers() const
{
    // An upload is written beside its object under a temporary name, then renamed: one that a stopped server left
    // half way is never an object (object names may not take that form).
    std::error_code error;
    // The files are gathered first and removed after the walk, since what an iterator does about
    // entries removed under it is unspecified.
    std::vector<std::filesystem::path> leftovers;
    // An error while opening the root or stepping on ends the walk without a throw; the files
    // found up to then are still removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Searching backwards from position 0 can match at the very start only, so this is a test
        // for names that begin with the prefix.
        if (it->is_regular_file(error) && it->path().filename().string().rfind(kUploadPrefix, 0) == 0)
            leftovers.push_back(it->path());
    }
    // A file that cannot be removed does not stop the others and does not keep the server from
    // starting.
    for (const auto& file : leftovers)
        std::filesystem::remove(file, error);
}

// The one list of bucket names: the constructor makes a folder for each, and target and
// checkedTarget refuse a name that is not in it.
const std::vector<std::string>& StorageService::buckets()
{
    // Built on the first call and shared from then on; the language makes that first construction
    // happen once even when threads race for it.
    static const std::vector<std::string> names = {"avatars", "student-photos", "school-documents", "report-cards",
        "signatures", "message-attachments", "library"};
    return names;
}

// The server tries patterns in the order they are registered and takes the first that fits, so
// fixed words such as info, sign or public must come before the general bucket patterns.
// Registered later, GET /storage/v1/object/info/avatars/a.png would be read as the bucket "info"
// with the path "avatars/a.png".
void StorageService::mount(httplib::Server& server)
{
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Wraps a handler with what the routes share. The returned function keeps its own copy of the
    // handler but only a pointer to this service, so the service must live as long as the server
    // answers requests.
    const auto guarded = [this](Handler handler, bool needsKey) {
        return [this, handler, needsKey](const httplib::Request& request, httplib::Response& response) {
            // A refusal ends the request here, before the handler reads a token or touches the
            // database.
            if (needsKey && m_gateway.refuseWithoutKey(request, response))
                return;
            // Handlers report refusals by throwing. Only StorageError is turned into an answer
            // here; other exceptions pass on to the server.
            try {
                handler(request, response);
            } catch (const StorageError& error) {
                error.send(response);
            }
        };
    };
    // Adapts a member function to the handler type, asking for a key unless told otherwise.
    const auto route = [this, guarded](void (StorageService::*member)(const httplib::Request&, httplib::Response&),
                           bool needsKey = true) {
        return guarded([this, member](const httplib::Request& request,
                           httplib::Response& response) { (this->*member)(request, response); },
            needsKey);
    };
    const std::string object = "/storage/v1/object";
    // Before the routes whose first segment is a bucket's name.
    server.Post(object + "/move", route(&StorageService::move));
    server.Post(object + "/copy", route(&StorageService::copy));
    // Must precede the shorter info pattern, which would take "authenticated" for the bucket.
    server.Get(object + R"(/info/authenticated/([^/]+)/(.+))", route(&StorageService::info));
    server.Get(object + R"(/info/([^/]+)/(.+))", route(&StorageService::info));
    server.Post(object + R"(/upload/sign/([^/]+)/(.+))", route(&StorageService::signUpload));
    server.Put(object + R"(/upload/sign/([^/]+)/(.+))", route(&StorageService::uploadSigned, false));
    const std::string bucket = "/storage/v1/bucket";
    server.Get(bucket, route(&StorageService::listBuckets));
    server.Get(bucket + R"(/([^/]+))", route(&StorageService::getBucket));
    server.Post(bucket, route(&StorageService::refuseBucketChange));
    server.Put(bucket + R"(/([^/]+))", route(&StorageService::refuseBucketChange));
    server.Post(bucket + R"(/([^/]+)/empty)", route(&StorageService::refuseBucketChange));
    server.Delete(bucket + R"(/([^/]+))", route(&StorageService::refuseBucketChange));
    server.Post(object + R"(/sign/([^/]+)/(.+))", route(&StorageService::sign));
    // Must precede the general POST route, where /sign/avatars would be read as an object
    // "avatars" in a bucket "sign".
    server.Post(object + R"(/sign/([^/]+))", route(&StorageService::signMany));
    // No key is asked for: the token in the query is what fetchSigned goes by.
    server.Get(object + R"(/sign/([^/]+)/(.+))", route(&StorageService::fetchSigned, false));
    server.Post(object + R"(/list/([^/]+))", route(&StorageService::list));
    server.Get(object + R"(/authenticated/([^/]+)/(.+))", route(&StorageService::download));
    // No bucket is public, so this address answers as if the bucket did not exist, whatever name
    // is given and with no key asked for.
    server.Get(object + R"(/public/([^/]+)/(.+))",
        guarded([](const httplib::Request&, httplib::Response&) { throw storage_error::noSuchBucket(); }, false));
    // POST and PUT share upload and differ in the last argument: PUT asks for replacement, POST
    // leaves that to the x-upsert header. The extra argument is why these two use lambdas and not
    // route.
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
    // One segment only, so it cannot take the address of a single object; the names to remove come
    // in the body.
    server.Delete(object + R"(/([^/]+))", route(&StorageService::removeMany));
}

// Turns the gateway's verdict on the token into either a caller or an error in the storage format.
// It settles who is asking, not what they may do; each handler puts that to the policy.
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
    // A request without a token is not an error here: it goes on with the caller the gateway
    // reports, and the policy decides what that caller may reach.
    case Gateway::TokenStatus::none:
    case Gateway::TokenStatus::valid:
        break;
    }
    return bearer.caller;
}

// Works for both shapes of route. The first match is the whole address, so a pattern with bucket
// and path gives three matches and one with a bucket alone gives two.
StorageService::Target StorageService::target(const httplib::Request& request) const
{
    if (request.matches.size() > 2)
        return checkedTarget(request.matches[1], request.matches[2]);
    // The path stays empty for signMany, removeMany and list. The first two take object names from
    // the body and must run objectPathProblem on them, since nothing has checked those yet.
    Target target {request.matches[1], {}};
    if (std::find(buckets().begin(), buckets().end(), target.bucket) == buckets().end())
        throw storage_error::noSuchBucket();
    return target;
}

// Gives a Target whose bucket is a known one and whose path has an accepted form. The bucket is
// compared exactly, so case matters.
StorageService::Target StorageService::checkedTarget(const std::string& bucket, const std::string& path) const
{
    if (std::find(buckets().begin(), buckets().end(), bucket) == buckets().end())
        throw storage_error::noSuchBucket();
    if (const auto problem = objectPathProblem(path))
        throw StorageError(400, "InvalidKey", "Invalid Key", "Invalid key: " + *problem);
    return {bucket, path};
}

// Maps a bucket and object name to a file, which need not exist yet, and throws when the place it
// resolves to is outside the bucket's folder.
std::filesystem::path StorageService::fileOf(const std::string& bucket, const std::string& path) const
{
    const std::filesystem::path bucketDir = m_root / bucket;
    std::filesystem::path file = bucketDir / path;
    // The name was checked for form; this also refuses a way out through a link placed in the folder.
    const auto resolved = std::filesystem::weakly_canonical(file);
    // The folder is resolved as well; otherwise a data folder that is itself reached through a
    // link would never match.
    const auto base = std::filesystem::weakly_canonical(bucketDir);
    // Compares whole path components, not characters: for the base /d/storage/avatars, the path
    // /d/storage/avatars-old/a.png stops at the last component and is refused, though its text
    // begins the same.
    const auto [baseEnd, fileIt] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd != base.end())
        throw StorageError(400, "InvalidKey", "Invalid Key", "Invalid key: the object name leaves its bucket");
    return file;
}

// Answers POST and PUT. The caller is resolved before the address is looked at, so a bad token is
// reported ahead of a bad bucket or name.
void StorageService::upload(const httplib::Request& request, httplib::Response& response, bool alwaysUpsert)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    // A learning material is never replaced: its rows and their copies name its object for good.
    const bool upsert = where.bucket != "library" && (alwaysUpsert || request.get_header_value("x-upsert") == "true");
    const std::string id = store(request, where, caller, upsert);
    sendJson(response, 200,
        QJsonObject {{QLatin1String("Id"), q(id)}, {QLatin1String("Key"), q(where.bucket + "/" + where.path)}});
}

// Settles content and headers, checks size and rights, writes a temporary file, then in one write
// transaction checks again, saves the row and renames the file into place. The slow disk write
// thus happens outside the transaction.
std::string StorageService::store(
    const httplib::Request& request, const Target& where, const Caller& writer, bool upsert)
{
    std::string content = request.body;
    std::string contentType = request.get_header_value("Content-Type");
    std::string cacheControl = request.get_header_value("Cache-Control");
    // In a form, the first part that carries a file name is the object. The parts are ordered by
    // field name, so with several files that order decides, not the order in which they were sent.
    if (request.is_multipart_form_data()) {
        const auto file = std::find_if(
            request.files.begin(), request.files.end(), [](const auto& part) { return !part.second.filename.empty(); });
        if (file == request.files.end())
            throw StorageError(400, "InvalidRequest", "Bad Request", "The form holds no file");
        content = file->second.content;
        contentType = file->second.content_type;
        // The form field holds only a number of seconds: "600" becomes "max-age=600" and replaces
        // a Cache-Control header of the request.
        if (request.has_file("cacheControl"))
            cacheControl = "max-age=" + request.get_file_value("cacheControl").content;
    }
    if (contentType.empty())
        contentType = "application/octet-stream";
    if (cacheControl.empty())
        cacheControl = "max-age=3600";
    // Measured on the chosen file, not on the whole form around it; an object of exactly
    // storageMaxBytes is accepted.
    if (std::int64_t(content.size()) > m_settings.storageMaxBytes)
        throw StorageError(413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");

    // Nothing is made on disk for a caller who may not write here (checked again when the row is written).
    const bool allowed = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, writer);
        return m_policy.storageAllowed(connection, context, where.bucket, where.path, insertAccess | updateAccess);
    });
    if (!allowed)
        throw storage_error::denied();
    // Throws before a folder is made if the name resolves outside its bucket.
    const std::filesystem::path file = fileOf(where.bucket, where.path);
    // An object name may hold slashes, so a/b/c.png needs the folders a and b inside the bucket
    // first.
    std::filesystem::create_directories(file.parent_path());
    // Being in the object's own folder keeps the later rename within one file system, where it
    // replaces the target in one step. The random part keeps two uploads of the same object from
    // sharing a file.
    const std::filesystem::path temporary = file.parent_path() / (kUploadPrefix + randomUuid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        // Closed before the test, because the last buffered bytes are written at this point and a
        // failure may show only now.
        out.close();
        if (!out) {
            // A full disk leaves no partial file behind, and says so as the database does.
            const bool full = errno == ENOSPC || errno == EDQUOT;
            // The cause was read from errno above, before this removal, whose own system calls may
            // overwrite it.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            if (full)
                throw StorageError(503, "53100", "Service Unavailable", "no space left on device");
            throw StorageError(500, "InternalError", "Internal Server Error", "The object could not be stored");
        }
    }
    // Whatever ends the transaction early, a refusal included, must also take the temporary file
    // away before the error goes on.
    try {
        // Rights and presence are looked at here because either may have changed while the file
        // was being written, for instance through another upload to the same name.
        return m_database.write([&](Connection& connection) {
            const AccessContext context = m_policy.context(connection, writer);
            if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, insertAccess | updateAccess))
                throw storage_error::denied();
            const auto existing = findObject(connection, where.bucket, where.path);
            // A file sent in a conversation is never replaced: its message names it.
            if (existing && (!upsert || where.bucket == "message-attachments"))
                throw storage_error::duplicate();
            ObjectRow row;
            // A replaced object keeps its id; only a new one gets a fresh id.
            row.id = existing ? existing->id : randomUuid();
            row.name = where.path;
            row.contentType = contentType;
            row.cacheControl = cacheControl;
            row.size = std::int64_t(content.size());
            // The first 32 hex digits, which are 16 of the hash's 32 bytes, inside the quotes that
            // HTTP wants around an entity tag.
            row.etag = "\"" + hexEncode(sha256(content)).substr(0, 32) + "\"";
            row.owner = writer.uid;
            saveObject(connection, where.bucket, row);
            // Comes after the row is saved, so a failure there leaves the earlier content of the
            // object untouched.
            std::filesystem::rename(temporary, file);
            return row.id;
        });
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// Sends an object without asking about rights. The handler must have settled them first: download
// by the policy, fetchSigned by the token.
void StorageService::sendObject(const std::string& bucket, const std::string& path, httplib::Response& response,
    const std::string& disposition) const
{
    const auto row = m_database.read([&](Connection& connection) { return findObject(connection, bucket, path); });
    const std::filesystem::path file = fileOf(bucket, path);
    std::ifstream in(file, std::ios::binary);
    // An object needs both its row and its file; if either is missing the answer is the same.
    if (!row || !in)
        throw storage_error::notFound();
    // The whole object is held in memory to be sent. An empty file sets the stream's fail flag, as
    // nothing was copied, but str() still gives the empty content.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    response.status = 200;
    response.set_header("ETag", row->etag);
    response.set_header("Cache-Control", row->cacheControl);
    response.set_header("Last-Modified", row->updatedAt);
    if (!disposition.empty())
        response.set_header("Content-Disposition", disposition);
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
    // A refusal looks like a missing object, so the answer does not tell a caller without read
    // rights that the name exists.
    if (!allowed)
        throw storage_error::notFound();
    sendObject(where.bucket, where.path, response, downloadDisposition(request, where.path));
}

// The token carries the plain name while the address carries its encoded segments, since the
// server decodes the address before signedClaims compares the two. Signed at second 1000 for 3600
// seconds, it expires at 4600. The result lacks the /storage/v1 in front, which the client has to
// add.
std::string StorageService::signedUrl(const std::string& bucket, const std::string& path, std::int64_t expiresIn) const
{
    const std::int64_t now = unixNow();
    const std::string token
        = signJwt({{QLatin1String("url"), q(bucket + "/" + path)}, {QLatin1String("iat"), double(now)},
                      {QLatin1String("exp"), double(now + expiresIn)}},
            m_signingKey);
    return "/object/sign/" + encodeSegments(bucket) + "/" + encodeSegments(path) + "?token=" + token;
}

// Rights are checked at signing and not again at fetching, so an address given out keeps working
// until it expires even if its maker loses access meanwhile.
void StorageService::sign(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = storageJsonBody(request, m_settings.jsonMaxBytes);
    const std::int64_t expiresIn = expiresInOf(body);
    // Both conditions are answered in the same read; a caller without rights and a missing object
    // get the same answer.
    const bool available = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        return m_policy.storageAllowed(connection, context, where.bucket, where.path, readAccess)
            && findObject(connection, where.bucket, where.path).has_value();
    });
    if (!available)
        throw storage_error::notFound();
    sendJson(
        response, 200, QJsonObject {{QLatin1String("signedURL"), q(signedUrl(where.bucket, where.path, expiresIn))}});
}

// Signs a list of names in one bucket. Each gets its own entry, in the order sent, and one that is
// unavailable does not fail the rest. A body without a `paths` array gives an empty list.
void StorageService::signMany(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = storageJsonBody(request, m_settings.jsonMaxBytes);
    const std::int64_t expiresIn = expiresInOf(body);
    const QJsonArray answer = m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        QJsonArray out;
        for (const auto& value : body.value(QLatin1String("paths")).toArray()) {
            const std::string path = value.toString().toStdString();
            // The form is checked first, since target has seen only the bucket; the policy and the
            // table are asked only about well-formed names.
            const bool available = !objectPathProblem(path)
                && m_policy.storageAllowed(connection, context, where.bucket, path, readAccess)
                && findObject(connection, where.bucket, path).has_value();
            // Each entry holds either an error text or an address, and the other member is null.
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

// Checks the token in three steps: its expiry, then its form and signature, then that it was made
// for this very object. Other failures than expiry share one error code with a text of their own.
QJsonObject StorageService::signedClaims(
    const httplib::Request& request, const std::string& key, const Target& where) const
{
    const JwtCheck check = verifyJwt(request.get_param_value("token"), key, unixNow());
    if (check.status == JwtStatus::expired)
        throw StorageError(400, "InvalidJWT", "Bad Request", "jwt expired");
    if (check.status != JwtStatus::valid)
        throw StorageError(400, "InvalidJWT", "Bad Request",
            check.status == JwtStatus::malformed ? "jwt malformed" : "invalid signature");
    // A token for avatars/a.png is refused for avatars/b.png. A token without this claim reads as
    // empty text, which cannot equal a name that holds at least the slash.
    if (check.claims.value(QLatin1String("url")).toString().toStdString() != where.bucket + "/" + where.path)
        throw StorageError(400, "InvalidSignature", "Bad Request", "The token does not grant this object");
    return check.claims;
}

void StorageService::fetchSigned(const httplib::Request& request, httplib::Response& response)
{
    const Target where = target(request);
    // Called for its checks alone: it throws when the token does not fit, and the claims are not
    // needed.
    signedClaims(request, m_signingKey, where);
    sendObject(where.bucket, where.path, response, downloadDisposition(request, where.path));
}

// A missing object answers not found, while one that is there but may not be deleted answers
// denied.
void StorageService::removeOne(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    m_database.write([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        if (!findObject(connection, where.bucket, where.path))
            throw storage_error::notFound();
        if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, deleteAccess))
            throw storage_error::denied();
        connection.prepare("DELETE FROM storage_object WHERE bucket = ?1 AND name = ?2")
            .bindAll({where.bucket, where.path})
            .run();
        // The file goes after its row, and a file already gone is no failure. Should one stay
        // behind, sendObject does not serve it without a row.
        std::error_code ignored;
        std::filesystem::remove(fileOf(where.bucket, where.path), ignored);
    });
    sendJson(response, 200, std::string(R"({"message":"Successfully deleted"})"));
}

// Removes the objects named in the body. Despite the key `prefixes`, each entry must be a full
// object name: "a" does not remove "a/x.png".
void StorageService::removeMany(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = storageJsonBody(request, m_settings.jsonMaxBytes);
    const QJsonArray removed = m_database.write([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        QJsonArray out;
        for (const auto& value : body.value(QLatin1String("prefixes")).toArray()) {
            const std::string path = value.toString().toStdString();
            // Names that are malformed, not permitted or not found are passed over in silence; the
            // caller learns what went from the list sent back.
            if (objectPathProblem(path)
                || !m_policy.storageAllowed(connection, context, where.bucket, path, deleteAccess))
                continue;
            const auto row = findObject(connection, where.bucket, path);
            // This also covers a name given twice: the second time its row is already gone.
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

// Shows one level of a bucket as a folder view built from full object names. With the prefix "a",
// the names a/x.png, a/b/y.png and a/b/z.png give the file x.png and a single folder b.
void StorageService::list(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const QJsonObject body = storageJsonBody(request, m_settings.jsonMaxBytes);
    std::string prefix = body.value(QLatin1String("prefix")).toString().toStdString();
    // So "a", "a/" and "a//" all ask for the same folder.
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    const std::string search = body.value(QLatin1String("search")).toString().toStdString();
    // Without a limit a page holds 100 entries; zero or a negative limit gives an empty page.
    const long long limit = body.value(QLatin1String("limit")).toInteger(100);
    const long long offset = body.value(QLatin1String("offset")).toInteger(0);
    const bool descending = body.value(QLatin1String("sortBy")).toObject().value(QLatin1String("order")).toString()
        == QLatin1String("desc");
    // The closing slash keeps the prefix "a" from also taking in "ab/x.png". An empty start asks
    // for the top of the bucket.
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
            // Asked for each object before folders are formed, so a folder appears only when the
            // caller may read something in it.
            if (!m_policy.storageAllowed(connection, context, where.bucket, row.name, readAccess))
                continue;
            const std::string rest = row.name.substr(start.size());
            const auto slash = rest.find('/');
            const std::string child = rest.substr(0, slash);
            // The search looks at this level's name only, anywhere in it and with case respected;
            // it does not look inside folders.
            if (!search.empty() && child.find(search) == std::string::npos)
                continue;
            // A name with no further slash is an object of this level. Otherwise the first segment
            // is a folder, added the first time it is met, with a null id and no details.
            if (slash == std::string::npos)
                entries.emplace_back(child, objectJson(where.bucket, row, child));
            else if (folders.insert(child).second)
                entries.emplace_back(child,
                    QJsonObject {{QLatin1String("name"), q(child)}, {QLatin1String("id"), QJsonValue()},
                        {QLatin1String("updated_at"), QJsonValue()}, {QLatin1String("created_at"), QJsonValue()},
                        {QLatin1String("last_accessed_at"), QJsonValue()}, {QLatin1String("metadata"), QJsonValue()}});
        }
    });
    // Entries are ordered by name whatever else sortBy holds; only its order is read.
    std::sort(entries.begin(), entries.end(),
        [descending](const auto& a, const auto& b) { return descending ? a.first > b.first : a.first < b.first; });
    QJsonArray page;
    // The page is cut after the rights filter and the sort, so hidden objects leave no gaps. A
    // negative offset counts as 0; with 5 entries, offset 3 and limit 10 give the last two.
    for (long long i = std::max(0ll, offset); i < (long long)entries.size() && (long long)page.size() < limit; ++i)
        page.append(entries[std::size_t(i)].second);
    sendJson(response, 200, QJsonDocument(page).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace quillora::backend

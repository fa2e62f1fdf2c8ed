// Signed upload addresses: a signed-in writer asks for one (under their rights), and whoever holds it uploads
// once within two hours, still under the rights of the writer it was made for.
#include "crypto/jwt.h"
#include "db/database.h"
#include "http/http_util.h"
#include "policy/policy.h"
#include "storage/object_rows.h"
#include "storage/storage_error.h"
#include "storage/storage_request.h"
#include "storage/storage_service.h"

namespace quillora::backend {

namespace {

constexpr std::int64_t signedUploadLifetime = 2 * 3600;

} // namespace

void StorageService::signUpload(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    // The uid becomes the token's owner, and uploadSigned refuses a token whose owner is not
    // signed in, so a caller without an identity is turned away here already.
    if (!caller.signedIn())
        throw storage_error::denied();
    const bool upsert = request.get_header_value("x-upsert") == "true";
    // Checks rights and duplicates early so that a hopeless upload fails before an address is
    // handed out. Nothing is reserved: another object may take the name before the token is used,
    // which is why the upsert choice travels in the token.
    m_database.read([&](Connection& connection) {
        const AccessContext context = m_policy.context(connection, caller);
        if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, insertAccess | updateAccess))
            throw storage_error::denied();
        if (!upsert && findObject(connection, where.bucket, where.path))
            throw storage_error::duplicate();
    });
    const std::int64_t now = unixNow();
    // The url claim ties the token to one bucket and path, in plain form, while the address below
    // carries them percent-encoded. The expiry is 7200 seconds after issue: a token made at
    // 1000000 runs out at 1007200.
    const std::string token
        = signJwt({{QLatin1String("url"), QString::fromStdString(where.bucket + "/" + where.path)},
                      {QLatin1String("owner"), QString::fromStdString(caller.uid)}, {QLatin1String("upsert"), upsert},
                      {QLatin1String("iat"), double(now)}, {QLatin1String("exp"), double(now + signedUploadLifetime)}},
            m_uploadSigningKey);
    const std::string url
        = "/object/upload/sign/" + encodeSegments(where.bucket) + "/" + encodeSegments(where.path) + "?token=" + token;
    sendJson(response, 200,
        QJsonObject {{QLatin1String("url"), QString::fromStdString(url)},
            {QLatin1String("token"), QString::fromStdString(token)}});
}

void StorageService::uploadSigned(const httplib::Request& request, httplib::Response& response)
{
    const Target where = target(request);
    const QJsonObject claims = signedClaims(request, m_uploadSigningKey, where);
    // No caller is read from the request: the writer is rebuilt from the token's owner claim, with
    // only its uid set, and handed to store. A missing or non-text claim gives an empty uid.
    Caller writer;
    writer.uid = claims.value(QLatin1String("owner")).toString().toStdString();
    if (!writer.signedIn())
        throw storage_error::denied();
    // The upsert choice is the one made at signing; an x-upsert header on this request is not read
    // here, and a missing claim counts as false.
    const std::string id = store(request, where, writer, claims.value(QLatin1String("upsert")).toBool());
    sendJson(response, 200,
        QJsonObject {{QLatin1String("Id"), QString::fromStdString(id)},
            {QLatin1String("Key"), QString::fromStdString(where.bucket + "/" + where.path)}});
}

} // namespace quillora::backend

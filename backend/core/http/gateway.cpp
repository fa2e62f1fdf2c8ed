/*
 * Decides whether a request may pass and who is asking. refuseWithoutKey writes its own 401 and
 * stops the request unless the public key is presented, while bearer writes no response and only
 * reports a status with a caller. Both check tokens against the one secret in Keys, so what
 * separates a public key from a user's token is its claims. A user's token is also looked up in
 * the live sessions, so it can be refused before it expires.
 */
#include "http/gateway.h"

#include "auth/live_sessions.h"
#include "crypto/jwt.h"
#include "http/http_util.h"
#include "keys.h"

namespace quillora::backend {

bool Gateway::refuseWithoutKey(const httplib::Request& request, httplib::Response& response) const
{
    std::string key = request.get_header_value("apikey");
    // The query parameter counts only when the header is absent or empty.
    if (key.empty() && request.has_param("apikey"))
        key = request.get_param_value("apikey");
    if (key.empty()) {
        sendJson(response, 401,
            R"({"message":"No API key found in request","hint":"No `apikey` request header or url param was found."})");
        return true;
    }
    const JwtCheck check = verifyJwt(key, m_keys.secret(), unixNow());
    // A good signature is not enough: a user's token is signed with the same secret but has
    // another role, so it is refused here.
    if (check.status != JwtStatus::valid
        || check.claims.value(QLatin1String("role")).toString() != QLatin1String("anon")) {
        sendJson(response, 401,
            R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})");
        return true;
    }
    return false;
}

Gateway::Bearer Gateway::bearer(const httplib::Request& request, Assurance assurance) const
{
    Bearer bearer;
    const std::string header = request.get_header_value("Authorization");
    // Only these two spellings of the scheme are taken; anything else leaves the status at none,
    // as if no header came.
    if (header.size() < 7 || (header.compare(0, 7, "Bearer ") != 0 && header.compare(0, 7, "bearer ") != 0))
        return bearer;
    const std::string token = header.substr(7);
    const JwtCheck check = verifyJwt(token, m_keys.secret(), unixNow());
    switch (check.status) {
    case JwtStatus::malformed:
        bearer.status = TokenStatus::malformed;
        return bearer;
    case JwtStatus::badSignature:
        bearer.status = TokenStatus::badSignature;
        return bearer;
    case JwtStatus::expired:
        bearer.status = TokenStatus::expired;
        return bearer;
    case JwtStatus::valid:
        break;
    }
    bearer.status = TokenStatus::valid;
    const QJsonObject& claims = check.claims;
    // The public key sent as bearer fails this test and stays valid with an empty caller.
    if (claims.value(QLatin1String("role")).toString() == QLatin1String("authenticated")
        && claims.value(QLatin1String("aud")).toString() == QLatin1String("authenticated")
        && !claims.value(QLatin1String("sub")).toString().isEmpty()) {
        bearer.caller.uid = claims.value(QLatin1String("sub")).toString().toStdString();
        bearer.caller.sessionId = claims.value(QLatin1String("session_id")).toString().toStdString();
        bearer.caller.aal = claims.value(QLatin1String("aal")).toString().toStdString();
        bearer.caller.claims = claims;
        // The caller is filled first and emptied again on refusal, so no identity travels with a
        // status other than valid.
        if (!m_sessions.alive(bearer.caller.sessionId, bearer.caller.uid)) {
            bearer.status = TokenStatus::ended;
            bearer.caller = {};
        } else if (assurance == Assurance::asAccountRequires && bearer.caller.aal != "aal2"
            && m_sessions.requiresSecondFactor(bearer.caller.uid)) {
            bearer.status = TokenStatus::secondStepMissing;
            bearer.caller = {};
        }
    }
    return bearer;
}

} // namespace quillora::backend

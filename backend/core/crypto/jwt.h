#pragma once

#include <QJsonObject>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::backend {

// HS256 JSON Web Tokens: the access tokens, the public client key and the signed storage addresses.
std::string signJwt(const QJsonObject& claims, std::string_view secret);

enum class JwtStatus { valid, malformed, badSignature, expired };

struct JwtCheck {
    JwtStatus status = JwtStatus::malformed;
    QJsonObject claims; // filled when the signature holds (also for an expired token)
};

// Checks the form, the algorithm, the signature and, when the token has one, `exp` against `now`
// (seconds since the epoch).
JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t now);

std::int64_t unixNow();

} // namespace quillora::backend

/*
 * Signs claims into three-part HS256 tokens and checks such tokens again. Verification goes from
 * form to algorithm to signature to expiry and stops at the first failure, so claims reach the
 * caller only after the signature has held.
 */
#include "crypto/jwt.h"

#include "crypto/encoding.h"

#include <QJsonDocument>

#include <chrono>

namespace quillora::backend {

namespace {

std::string compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

std::string signJwt(const QJsonObject& claims, std::string_view secret)
{
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string token = header + '.' + base64UrlEncode(compactJson(claims));
    // Computed before the second dot is added: the signature covers exactly "header.payload", the
    // same text verifyJwt() cuts out with substr(0, secondDot).
    const std::string signature = hmacSha256(secret, token);
    token += '.';
    token += base64UrlEncode(signature);
    return token;
}

JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t now)
{
    JwtCheck check;
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    // Exactly two dots are required; with no first dot, npos carries over to secondDot and fails
    // here as well.
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos)
        return check;
    const auto header = base64UrlDecode(token.substr(0, firstDot));
    const auto payload = base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    const auto signature = base64UrlDecode(token.substr(secondDot + 1));
    if (!header || !payload || !signature)
        return check;
    QJsonParseError error;
    const QJsonDocument headerJson = QJsonDocument::fromJson(QByteArray::fromStdString(*header), &error);
    if (error.error != QJsonParseError::NoError || !headerJson.isObject())
        return check;
    const QJsonDocument claims = QJsonDocument::fromJson(QByteArray::fromStdString(*payload), &error);
    if (error.error != QJsonParseError::NoError || !claims.isObject())
        return check;
    // The algorithm is fixed here and not chosen by the token. A missing or non-text `alg` reads
    // as an empty string and is refused too.
    if (headerJson.object().value(QLatin1String("alg")).toString() != QLatin1String("HS256")) {
        check.status = JwtStatus::badSignature;
        return check;
    }
    if (!constantTimeEquals(hmacSha256(secret, token.substr(0, secondDot)), *signature)) {
        check.status = JwtStatus::badSignature;
        return check;
    }
    check.claims = claims.object();
    const QJsonValue exp = check.claims.value(QLatin1String("exp"));
    // The expiry second itself counts as expired: with exp 100, the token is valid at 99 and
    // expired at 100. A token without `exp` does not expire.
    check.status = (exp.isDouble() && exp.toDouble() <= double(now)) ? JwtStatus::expired : JwtStatus::valid;
    return check;
}

std::int64_t unixNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace quillora::backend

/*
 * Draws a random PKCE verifier from the system generator and derives its challenge, the SHA-256
 * digest in unpadded base64url, so 32 digest bytes become 43 characters.
 */
#include "core/session/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace quillora::session {

QString makeCodeVerifier(int length)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString verifier;
    verifier.reserve(length);
    auto* random = QRandomGenerator::system();
    // sizeof counts the closing NUL, so one is taken off and the index runs from 0 to 65.
    for (int i = 0; i < length; ++i)
        verifier.append(QLatin1Char(alphabet[random->bounded(int(sizeof(alphabet) - 1))]));
    return verifier;
}

QString codeChallenge(const QString& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace quillora::session

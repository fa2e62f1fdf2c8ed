/*
 * Computes one-time codes by taking an HMAC of a counter and cutting it down to a few decimal
 * digits. totp() turns time into that counter, and totpMatches() compares a code with three
 * neighbouring steps.
 */
#include "crypto/totp.h"

#include "crypto/encoding.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace quillora::backend {

namespace {

QCryptographicHash::Algorithm algorithmOf(OtpHash hash)
{
    switch (hash) {
    case OtpHash::sha256:
        return QCryptographicHash::Sha256;
    case OtpHash::sha512:
        return QCryptographicHash::Sha512;
    case OtpHash::sha1:
        break;
    }
    return QCryptographicHash::Sha1;
}

} // namespace

std::string hotp(std::string_view key, std::uint64_t counter, int digits, OtpHash hash)
{
    QByteArray message(8, '\0');
    // Writes the counter with its highest byte first, as the HOTP standard requires.
    for (int i = 7; i >= 0; --i) {
        message[i] = char(counter & 0xff);
        counter >>= 8;
    }
    const QByteArray mac
        = QMessageAuthenticationCode::hash(message, QByteArray(key.data(), qsizetype(key.size())), algorithmOf(hash));
    // The last four bits pick an offset from 0 to 15, so four bytes fit even in SHA-1's 20. The
    // casts stop sign extension, and the 0x7f mask keeps 31 bits.
    const int offset = mac.back() & 0x0f;
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7f) << 24)
        | (std::uint32_t(std::uint8_t(mac[offset + 1])) << 16) | (std::uint32_t(std::uint8_t(mac[offset + 2])) << 8)
        | std::uint32_t(std::uint8_t(mac[offset + 3]));
    // Fits 32 bits up to 9 digits.
    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    std::string code = std::to_string(binary % modulus);
    // A remainder of 81804 becomes "081804".
    if (int(code.size()) < digits)
        code.insert(0, std::size_t(digits) - code.size(), '0');
    return code;
}

std::string totp(std::string_view key, std::int64_t time, int digits, OtpHash hash, int step)
{
    return hotp(key, std::uint64_t(time / step), digits, hash);
}

bool totpMatches(std::string_view key, std::string_view code, std::int64_t time)
{
    if (code.size() != 6)
        return false;
    bool matched = false;
    // At time 59 the steps tried are 0, 1 and 2. Using |= runs all three, with no early exit on a
    // match.
    for (int drift = -1; drift <= 1; ++drift)
        matched |= constantTimeEquals(totp(key, time + drift * 30), code);
    return matched;
}

} // namespace quillora::backend

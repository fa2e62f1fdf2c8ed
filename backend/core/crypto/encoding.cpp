/*
 * Wraps libsodium's codecs, random source and digests in std::string functions and adds a Base32
 * codec of its own. Strings serve as plain byte containers, so they may hold NUL bytes. The random
 * and digest functions initialise libsodium on first use; the codecs and the comparison work
 * without it.
 */
#include "crypto/encoding.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace quillora::backend {

namespace {

// sodium_init() returns 1 when already initialised, so any value from 0 up is success. The result
// is kept: after one failure each later call throws.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

constexpr std::string_view base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

} // namespace

std::string base64UrlEncode(std::string_view bytes)
{
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length includes the terminating NUL: one byte needs 3, two characters and the NUL.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(
        out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    std::string out(text.size() * 3 / 4 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Because `end` is passed, libsodium stops at the first foreign character and still reports
    // success. Comparing `end` with the end of the text is what rejects such input.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
            &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// Takes 5 bits at a time from the top of those waiting in `buffer`. The byte 0x66 (01100110) gives
// 01100, M, then 110 filled up to 11000, Y. Bits already used may shift out of the top, as only
// the lowest `bits` ones are read.
std::string base32Encode(std::string_view bytes)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out.push_back(base32Alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out.push_back(base32Alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

std::optional<std::string> base32Decode(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        const auto index = base32Alphabet.find(upper);
        // Once a '=' was seen, only spaces and further '=' may follow.
        if (index == std::string_view::npos || padding)
            return std::nullopt;
        buffer = (buffer << 5) | unsigned(index);
        bits += 5;
        if (bits >= 8) {
            out.push_back(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    // Fewer than 8 leftover bits are dropped: MY holds 10 bits and gives one byte. Empty text
    // gives an empty string, not nullopt.
    return out;
}

std::string hexEncode(std::string_view bytes)
{
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.pop_back();
    return out;
}

// A count of 0 still initialises libsodium, which the password functions rely on.
std::string randomBytes(std::size_t count)
{
    ensureSodium();
    std::string out(count, '\0');
    randombytes_buf(out.data(), count);
    return out;
}

std::string randomUuid()
{
    std::string bytes = randomBytes(16);
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant: 0xff turns into 0x4f and 0xbf.
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    const std::string hex = hexEncode(bytes);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-'
        + hex.substr(20);
}

std::string sha256(std::string_view bytes)
{
    ensureSodium();
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view message)
{
    ensureSodium();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Lengths are compared first because sodium_memcmp() reads the same number of bytes from both.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace quillora::backend

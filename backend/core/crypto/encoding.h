#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::backend {

// Base64url without padding (RFC 4648 section 5), as JSON Web Tokens use it.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

// Base32 (RFC 4648 section 6), upper case without padding, as authenticator apps read TOTP secrets.
std::string base32Encode(std::string_view bytes);
// Accepts lower case, spaces and trailing padding; nullopt for any other character.
std::optional<std::string> base32Decode(std::string_view text);

std::string hexEncode(std::string_view bytes);

// Cryptographically random bytes, and a random version 4 UUID in its text form.
std::string randomBytes(std::size_t count);
std::string randomUuid();

// SHA-256 and HMAC-SHA-256 of bytes (raw digests).
std::string sha256(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view message);

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace quillora::backend

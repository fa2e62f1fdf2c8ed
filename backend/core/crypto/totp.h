#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::backend {

enum class OtpHash { sha1, sha256, sha512 };

// HOTP (RFC 4226) of a counter: the code as a zero-padded decimal text of `digits` digits.
std::string hotp(std::string_view key, std::uint64_t counter, int digits = 6, OtpHash hash = OtpHash::sha1);

// TOTP (RFC 6238) at a time (seconds since the epoch) with a step of `step` seconds.
std::string totp(std::string_view key, std::int64_t time, int digits = 6, OtpHash hash = OtpHash::sha1, int step = 30);

// True when `code` is the TOTP of the time step of `time` or of one step either side (SHA-1, 6 digits, 30 s).
bool totpMatches(std::string_view key, std::string_view code, std::int64_t time);

} // namespace quillora::backend

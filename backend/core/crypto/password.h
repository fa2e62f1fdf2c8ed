#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillora::backend {

// Argon2id password hashes in libsodium's self-describing text form. The costs come from the settings;
// hashing runs at most a few at a time so that a burst of sign-ins cannot exhaust memory.
struct PasswordCost {
    unsigned long long opsLimit = 2;
    std::size_t memLimit = 19u * 1024u * 1024u;
};

std::string hashPassword(std::string_view password, const PasswordCost& cost);
bool verifyPassword(std::string_view hash, std::string_view password);

} // namespace quillora::backend

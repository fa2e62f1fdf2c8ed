#pragma once

#include <filesystem>
#include <string>

namespace quillora::backend {

// The token secret (generated on first start, kept owner-only in the data folder) and the public client key
// minted from it: an HS256 token with role "anon" that every client sends as `apikey`.
class Keys {
public:
    // Creates the data folder, the secret and the public key when missing; tightens the secret's permissions
    // to owner-only when they are wider.
    static Keys loadOrCreate(const std::filesystem::path& dataDir);

    const std::string& secret() const { return m_secret; }
    const std::string& publicKey() const { return m_publicKey; }

    // A key derived from the secret for one purpose (storage signatures, factor secrets), so that no two uses
    // share a key.
    std::string derived(const std::string& purpose) const;

private:
    std::string m_secret;
    std::string m_publicKey;
};

} // namespace quillora::backend

#pragma once

#include <QString>

namespace quillora::session {

// Proof key for code exchange: a random verifier of unreserved characters and its S256 challenge.
QString makeCodeVerifier(int length = 56);
QString codeChallenge(const QString& verifier);

} // namespace quillora::session

#pragma once

#include <QString>

namespace quillora::profile {

// One second sign-in factor of the signed-in user (an authenticator app).
struct MfaFactor {
    QString id;
    QString friendlyName; // "Authenticator" when the service gives none
    bool verified = false; // its enrolment was confirmed with a code

    bool operator==(const MfaFactor&) const = default;
};

// A factor just created and not yet confirmed: the setup key, exactly as the service returned it, and the
// provisioning address an authenticator app reads from a QR code.
struct MfaEnrollment {
    QString factorId;
    QString secret;
    QString uri;
};

// The friendly name every enrolment asks for, and the one shown for a factor without a name.
inline constexpr auto authenticatorName = "Authenticator";

} // namespace quillora::profile

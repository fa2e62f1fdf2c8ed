#pragma once

class QString;

namespace quillora::backend {

// The user metadata an account keeps from its sign-up whatever its holder later sends: the account kind (which
// decides who answers for the account) and the phone a parent signed up with (which the sign-in and the guardians'
// links read). PUT /auth/v1/user leaves them as they are.
bool fixedMetadataKey(const QString& key);

} // namespace quillora::backend

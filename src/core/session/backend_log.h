#pragma once

#include <QLoggingCategory>

namespace quillora::session {

// Debug log of the backend client. Tokens, passwords and keys never go here.
Q_DECLARE_LOGGING_CATEGORY(lcBackend)

} // namespace quillora::session

/*
 * Defines the "quillora.backend" logging category, the name that logging rules match.
 */
#include "core/session/backend_log.h"

namespace quillora::session {

Q_LOGGING_CATEGORY(lcBackend, "quillora.backend")

} // namespace quillora::session

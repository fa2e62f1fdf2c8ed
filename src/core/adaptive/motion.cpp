/*
 * Keeps one process-wide animation switch and signals only real changes, so repeating a value
 * stays silent.
 */
#include "core/adaptive/motion.h"

namespace quillora::adaptive {

Motion& Motion::instance()
{
    static Motion motion;
    return motion;
}

void Motion::setAnimationsEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT animationsEnabledChanged(enabled);
}

} // namespace quillora::adaptive

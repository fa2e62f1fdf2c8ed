#pragma once

#include <QObject>

namespace quillora::adaptive {

// Whether the platform lets the interface animate. When it asks for reduced motion every animation of
// the kit shows its element at rest at once.
class Motion : public QObject {
    Q_OBJECT
public:
    static Motion& instance();

    bool animationsEnabled() const { return m_enabled; }
    void setAnimationsEnabled(bool enabled);

Q_SIGNALS:
    void animationsEnabledChanged(bool enabled);

private:
    Motion() = default;
    bool m_enabled = true;
};

inline bool animationsEnabled()
{
    return Motion::instance().animationsEnabled();
}

} // namespace quillora::adaptive

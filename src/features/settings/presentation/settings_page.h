#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::settings {

// The settings section: the interface language, two-step sign-in, the role permissions reference, the school's
// recycle bin (for its principal and proprietor) and the legal documents. Without an active school it says so and
// shows nothing else. It follows the sign-in state (another school, other roles).
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget> page)>;
    // `push` opens a full page over the section (the recycle bin).
    explicit SettingsPage(Push push, QWidget* parent = nullptr);

private:
    void present(const std::optional<QString>& schoolId, const QStringList& roles);

    Push m_push;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

} // namespace quillora::settings

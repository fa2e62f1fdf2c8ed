#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace quillora::finance {

// The finance section's page as far as it goes yet: its header and the fee structure card, whose "Add" opens the
// fee setup page for the school's leaders.
class FinanceEntryPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;
    explicit FinanceEntryPage(Push push, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    QWidget* m_body = nullptr;
};

} // namespace quillora::finance

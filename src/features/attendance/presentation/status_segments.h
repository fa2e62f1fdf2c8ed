#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;

namespace quillora::attendance {

// One pupil's status as four segments in status order, each showing its letter with the long label as tooltip.
// An unmarked pupil has none selected. Choosing another segment reports its status; the selected one, tapped
// again, stays as it is. Disabled (read-only) it takes no input and still shows the status.
class StatusSegments : public QWidget {
    Q_OBJECT
public:
    StatusSegments(std::optional<QString> status, std::function<void(const QString&)> onChosen, bool enabled,
        QWidget* parent = nullptr);

    void setStatus(const std::optional<QString>& status);
    std::optional<QString> status() const { return m_status; }

private:
    QButtonGroup* m_group;
    std::optional<QString> m_status;
    std::function<void(const QString&)> m_onChosen;
};

} // namespace quillora::attendance

#pragma once

#include <QFrame>

#include <functional>
#include <memory>

namespace quillora::academics {

// The school settings card "School calendar": the calendar summary of the school, whose button opens the school
// calendar page through `open` (on top of the current screen).
class SchoolCalendarCard : public QFrame {
    Q_OBJECT
public:
    using Open = std::function<void(std::unique_ptr<QWidget> page)>;

    SchoolCalendarCard(QString schoolId, Open open, QWidget* parent = nullptr);
};

} // namespace quillora::academics

#pragma once

#include "features/academics/presentation/calendar_props.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;

namespace quillora::academics {

// How the school's fees fall due: per term or for the whole year, with the hint of the timing shown. The choice
// reacts only for the principal; choosing a segment hands its timing on, and the control goes on showing the
// page's timing.
class FeeTimingPicker : public QWidget {
    Q_OBJECT
public:
    FeeTimingPicker(
        CalendarProps props, std::function<void(school::FeePaymentMode)> onChosen, QWidget* parent = nullptr);

    void setProps(const CalendarProps& props);
    school::FeePaymentMode shown() const;
    QString hint() const;

private:
    void refresh();

    CalendarProps m_props;
    std::function<void(school::FeePaymentMode)> m_onChosen;
    QLabel* m_title;
    QButtonGroup* m_group;
    QLabel* m_hint;
};

} // namespace quillora::academics

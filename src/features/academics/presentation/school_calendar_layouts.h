#pragma once

#include "features/academics/presentation/calendar_props.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::academics {

class FeeTimingPicker;
class YearEditor;

// What the layouts ask the page to do.
struct CalendarActions {
    std::function<void(school::FeePaymentMode)> changeFeeMode;
    std::function<void()> addNextYear;
};

// The content of the school calendar page in one shape: the intro, the read-only notice, the fee timing with
// "Add next year", and one year card per year, newest first.
class SchoolCalendarLayout : public QWidget {
    Q_OBJECT
public:
    void setProps(const CalendarProps& props);
    QList<YearEditor*> editors() const;

protected:
    SchoolCalendarLayout(bool wide, CalendarProps props, CalendarActions actions, QWidget* parent);
    void changeEvent(QEvent* event) override;

private:
    void refreshTexts();

    bool m_wide;
    CalendarProps m_props;
    CalendarActions m_actions;
    QWidget* m_loading;
    QWidget* m_body;
    QLabel* m_subtitle;
    QLabel* m_readOnly;
    FeeTimingPicker* m_feeTiming;
    QPushButton* m_addYear;
    QLabel* m_noYears;
    QVBoxLayout* m_years;
    QHash<QString, QPointer<YearEditor>> m_editors;
};

// Windows at least 600 wide: centred at most 980 wide, the fee timing and "Add next year" in one card.
class SchoolCalendarWide : public SchoolCalendarLayout {
    Q_OBJECT
public:
    SchoolCalendarWide(CalendarProps props, CalendarActions actions, QWidget* parent = nullptr)
        : SchoolCalendarLayout(true, std::move(props), std::move(actions), parent)
    {
    }
};

// Narrow windows: one scrolling list, "Add next year" at full width.
class SchoolCalendarMobile : public SchoolCalendarLayout {
    Q_OBJECT
public:
    SchoolCalendarMobile(CalendarProps props, CalendarActions actions, QWidget* parent = nullptr)
        : SchoolCalendarLayout(false, std::move(props), std::move(actions), parent)
    {
    }
};

} // namespace quillora::academics

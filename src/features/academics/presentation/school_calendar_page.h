#pragma once

#include "features/academics/presentation/calendar_props.h"
#include "features/school/domain/school_view.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;

namespace quillora::adaptive {
class AdaptiveScreen;
}

namespace quillora::academics {

class SchoolCalendarLayout;

// The screen on which the principal sets the school's academic years: each year's name and dates, its terms'
// dates and sequences, the current term, the fee timing and the next year. Others see it read-only; the
// leadership still manages sequences.
//
// A new fee timing is written on the server, and the school's record on this device changes only when the sync
// brings it back. Until then the page keeps the timing chosen here: the control shows it, and a year saved in
// the meantime dates its fees by it rather than by the timing the record still holds.
class SchoolCalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit SchoolCalendarPage(QString schoolId, QWidget* parent = nullptr);

    const CalendarProps& props() const { return m_props; }
    SchoolCalendarLayout* shownLayout() const;

    // Writes the timing on the server, then re-dates the school's fee charges; the timing already in force does
    // nothing. Shows the outcome.
    QCoro::Task<> changeFeeMode(school::FeePaymentMode mode);
    // Creates the year after the newest one (its label and dates moved on a year, its terms undated), or the
    // current calendar year's when there is none. Shows the outcome.
    QCoro::Task<> addNextYear();

protected:
    void changeEvent(QEvent* event) override;

private:
    void recompute();

    QString m_schoolId;
    std::optional<QList<YearRow>> m_years;
    std::optional<school::SchoolView> m_school;
    QStringList m_roles;
    std::optional<school::FeePaymentMode> m_chosenFeeMode;
    bool m_feeModeSaving = false;
    CalendarProps m_props;
    QLabel* m_title;
    adaptive::AdaptiveScreen* m_screen;
    QPointer<SchoolCalendarLayout> m_wide;
    QPointer<SchoolCalendarLayout> m_mobile;
};

} // namespace quillora::academics

#pragma once

#include "features/academics/domain/year_row.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillora::academics {

// Where the school stands in its calendar: the current year (else the newest) with its dates, the days left in the
// current term, whether dates are missing, and a button into the calendar. It follows the school's years live and
// draws no frame or title of its own.
class CalendarSummary : public QWidget {
    Q_OBJECT
public:
    // `openCalendar` opens the school calendar page of the school on top of the current screen.
    CalendarSummary(
        QString schoolId, std::function<void(const QString& schoolId)> openCalendar, QWidget* parent = nullptr);

    // The lines shown, top to bottom (tests).
    QStringList lines() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_schoolId;
    QList<YearRow> m_years;
    QLabel* m_noYears;
    QLabel* m_dates;
    QLabel* m_daysLeft;
    QLabel* m_noCurrentTerm;
    QLabel* m_yearEnds;
    QLabel* m_incomplete;
    QPushButton* m_open;
};

} // namespace quillora::academics

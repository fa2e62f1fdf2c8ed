#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillora::widgets {

struct DateRange {
    QDate first;
    QDate last;
};

// The days a date field offers: up to the given last day or today, from the given first day or 1 January
// a hundred years back.
DateRange pickRange(std::optional<QDate> first, std::optional<QDate> last, QDate today);
// The day the picker opens on: the field's text read as an ISO-8601 date or date-time, else 1 January
// twelve years back; then held within the range.
QDate initialPickDate(const QString& text, DateRange range, QDate today);
// Year-month-day with two-digit month and day: 2011-03-07.
QString isoDateText(QDate date);

// Opens the date picker on `initial` (held within `range`): the calendar, or with `yearsFirst` the year list
// first. The chosen day, or none when the picker was closed without a choice.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, DateRange range, bool yearsFirst = true);

// Lets the user pick a day for a date text field: the picker opens on the field's date with the year
// list first; a chosen day replaces the field's text, a cancelled picker leaves it as it was.
QCoro::Task<> pickIsoDate(QWidget* context, QLineEdit* field, std::optional<QDate> first = std::nullopt,
    std::optional<QDate> last = std::nullopt);

// The calendar button beside a date text field. After the picker closes it calls `afterPick`, also when
// the user cancelled.
class DatePickerButton : public QToolButton {
    Q_OBJECT
public:
    DatePickerButton(QLineEdit* field, std::function<void()> afterPick = {}, std::optional<QDate> first = std::nullopt,
        std::optional<QDate> last = std::nullopt, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> pick();

    QPointer<QLineEdit> m_field;
    std::function<void()> m_afterPick;
    std::optional<QDate> m_first;
    std::optional<QDate> m_last;
};

} // namespace quillora::widgets

/*
 * Lets the user pick a day in an app sheet and writes it to a line edit as ISO text. A button
 * click runs pick, which awaits pickIsoDate; that works out the range and the starting day from
 * the field and awaits pickDate, which shows the panel. The sheet can outlive the widgets that
 * asked for it, so the coroutines hold guarded pointers and check them after waiting.
 */
#include "core/widgets/date_field.h"

#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

// The year list first; choosing a year turns to the month of the initial day in that year.
class DatePickerPanel final : public QStackedWidget {
public:
    DatePickerPanel(QDate initial, DateRange range, bool yearsFirst)
        : m_years(new QListWidget(this))
        , m_calendar(new QCalendarWidget(this))
    {
        setObjectName(u"datePicker"_s);
        m_years->setObjectName(u"datePickerYears"_s);
        m_calendar->setObjectName(u"datePickerCalendar"_s);
        m_calendar->setMinimumDate(range.first);
        m_calendar->setMaximumDate(range.last);
        m_calendar->setSelectedDate(initial);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Newest year first. The year is kept as item data, so the click handler need not parse
        // the text.
        for (int year = range.last.year(); year >= range.first.year(); --year) {
            auto* item = new QListWidgetItem(QString::number(year), m_years);
            item->setData(Qt::UserRole, year);
            if (year == initial.year())
                m_years->setCurrentItem(item);
        }
        m_years->setMinimumHeight(280);
        connect(m_years, &QListWidget::itemClicked, this, [this, range](QListWidgetItem* item) {
            const QDate shown = m_calendar->selectedDate();
            const int year = item->data(Qt::UserRole).toInt();
            // The day is cut to the month's length in the new year: 29 February turned to a year
            // without one becomes 28 February.
            QDate day(year, shown.month(), qMin(shown.day(), QDate(year, shown.month(), 1).daysInMonth()));
            // The first and last year may be allowed only in part. If the range ends on 10 June,
            // choosing that year with 20 August selected gives 10 June.
            day = qBound(range.first, day, range.last);
            m_calendar->setSelectedDate(day);
            setCurrentWidget(m_calendar);
        });
        addWidget(m_years);
        addWidget(m_calendar);
        // The cast gives both branches a common type, which the two widget classes lack.
        setCurrentWidget(yearsFirst ? static_cast<QWidget*>(m_years) : m_calendar);
        if (QListWidgetItem* current = m_years->currentItem())
            m_years->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }

    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QListWidget* m_years;
    QCalendarWidget* m_calendar;
};

} // namespace

// A missing start becomes 1 January a hundred years before today's year, and a missing end becomes
// today, so future days need an explicit end.
DateRange pickRange(std::optional<QDate> first, std::optional<QDate> last, QDate today)
{
    return {first.value_or(QDate(today.year() - 100, 1, 1)), last.value_or(today)};
}

// A failed parse gives an invalid date, which leads on to the next attempt: a plain date, a date
// with time, then 1 January twelve years back. An empty field therefore starts at that last one,
// moved into the range if it lies outside.
QDate initialPickDate(const QString& text, DateRange range, QDate today)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(trimmed, Qt::ISODateWithMs).date();
    if (!date.isValid())
        date = QDate(today.year() - 12, 1, 1);
    if (date < range.first)
        date = range.first;
    if (date > range.last)
        date = range.last;
    return date;
}

// Month and day are padded to two digits, so 7 May 2009 gives 2009-05-07. The plain place markers
// keep the digits the same in every locale.
QString isoDateText(QDate date)
{
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, DateRange range, bool yearsFirst)
{
    // Brings the day into the range before the panel uses it, so the year list has an entry to
    // select. The range's first day must not lie after its last, as qBound requires.
    initial = qBound(range.first, initial, range.last);
    const auto content = [initial, range, yearsFirst](AppSheet& sheet) -> QWidget* {
        auto* panel = new DatePickerPanel(initial, range, yearsFirst);
        // A double click or Enter on a day closes the sheet with it; a single click only selects
        // it for the confirm button.
        QObject::connect(
            panel->calendar(), &QCalendarWidget::activated, &sheet, [&sheet](QDate day) { sheet.finish(day); });
        return panel;
    };
    const auto actions = [](AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = makeButton(&widgets::UiTexts::commonCancel, ButtonVariant::text);
        cancel->setObjectName(u"datePickerCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* ok = makeButton(&widgets::UiTexts::commonConfirm, ButtonVariant::text);
        ok->setObjectName(u"datePickerOk"_s);
        QObject::connect(ok, &QPushButton::clicked, &sheet, [&sheet] {
            // The two builders share no variables, so the calendar is found through the sheet. It
            // has a selected day even while the year list is showing, so confirming there returns
            // that day.
            const auto* calendar = sheet.content()->findChild<QCalendarWidget*>();
            sheet.finish(calendar->selectedDate());
        });
        return {cancel, ok};
    };
    const std::optional<QDate> chosen = co_await showAppSheet<QDate>(context, uiTexts().pickDate(), content, actions);
    if (chosen && chosen->isValid())
        co_return chosen;
    co_return std::nullopt;
}

// The field must exist when this is called, as its text is read at once; it may be destroyed while
// the sheet is open, and the choice is then dropped. A dismissal leaves the text as it was.
QCoro::Task<> pickIsoDate(QWidget* context, QLineEdit* field, std::optional<QDate> first, std::optional<QDate> last)
{
    const QDate today = QDate::currentDate();
    const DateRange range = pickRange(first, last, today);
    const QDate initial = initialPickDate(field->text(), range, today);
    const QPointer<QLineEdit> guard(field);
    QCoro::Task<std::optional<QDate>> picking = pickDate(context, initial, range);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (chosen && guard) {
        guard->setText(isoDateText(*chosen));
        guard->deselect();
    }
}

DatePickerButton::DatePickerButton(QLineEdit* field, std::function<void()> afterPick, std::optional<QDate> first,
    std::optional<QDate> last, QWidget* parent)
    : QToolButton(parent)
    , m_field(field)
    , m_afterPick(std::move(afterPick))
    , m_first(first)
    , m_last(last)
{
    setObjectName(u"datePickerButton"_s);
    setIcon(theme::Icon::icon(u"calendar_today"_s));
    setIconSize(QSize(20, 20));
    setToolTip(uiTexts().pickDate());
    setCursor(Qt::PointingHandCursor);
    // The returned task is dropped here: a QCoro task starts at once and runs on to its end
    // without it.
    connect(this, &QToolButton::clicked, this, [this] { pick(); });
}

QCoro::Task<> DatePickerButton::pick()
{
    const QPointer<DatePickerButton> self(this);
    if (m_field)
        co_await pickIsoDate(this, m_field, m_first, m_last);
    // Runs after a dismissal too, since pickIsoDate does not report whether a day was chosen.
    // Members are reached only through the guard, because the button may be gone by now.
    if (self && self->m_afterPick)
        self->m_afterPick();
}

void DatePickerButton::changeEvent(QEvent* event)
{
    // The tooltip is stored as plain text, so it has to be fetched again in the new language.
    if (event->type() == QEvent::LanguageChange)
        setToolTip(uiTexts().pickDate());
    QToolButton::changeEvent(event);
}

} // namespace quillora::widgets

/*
 * Shows a date in a box that works like a button and opens a date picker. Mouse and keyboard both
 * lead to pick, which passes the chosen day to the callback and leaves the stored value alone. The
 * new date appears once the owner calls setValue. Every change of value, error, language, locale
 * or enabled state goes through refresh, which derives the whole look from the members.
 */
#include "features/academics/presentation/calendar_date_field.h"

#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/date_field.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

QString calendarDateText(const std::optional<QDate>& date, const QLocale& locale)
{
    if (!date || !date->isValid())
        return widgets::uiTexts().calendarNotSet();
    // With the year: a school year spans two, and a past or next year's dates must not read as this one's.
    const QString format = locale.language() == QLocale::French ? u"ddd d MMM yyyy"_s : u"ddd, MMM d, yyyy"_s;
    return locale.toString(*date, format);
}

CalendarDateField::CalendarDateField(QString label, std::optional<QDate> value, std::function<void(QDate)> onPicked,
    bool enabled, bool hasError, QWidget* parent)
    : QFrame(parent)
    , m_label(std::move(label))
    , m_value(value)
    , m_onPicked(std::move(onPicked))
    , m_hasError(hasError)
{
    setObjectName(u"calendarDateField"_s);
    setProperty("outlinedBox", true);
    // Lets the box take focus by Tab as well as by click, which keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_labelView = widgets::makeLabel(m_label, theme::TextStyle::bodySmall, this);
    m_labelView->setObjectName(u"calendarDateLabel"_s);
    widgets::setTone(m_labelView, widgets::Tone::muted);
    m_valueView = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, this);
    m_valueView->setObjectName(u"calendarDateValue"_s);
    theme::setTextStyle(m_valueView, theme::TextStyle::bodyLarge);
    texts->addWidget(m_labelView);
    texts->addWidget(m_valueView);
    row->addLayout(texts, 1);
    row->addWidget(new widgets::IconView(u"calendar_today"_s, 20, theme::ColorRole::onSurfaceVariant, this));
    // Must come after the labels are made: disabling sends an EnabledChange event, and changeEvent
    // then calls refresh, which writes to them. The call below is still needed, as enabling an
    // enabled widget sends no event.
    setEnabled(enabled);
    refresh();
}

QString CalendarDateField::shownText() const
{
    return m_valueView->text();
}

void CalendarDateField::setValue(std::optional<QDate> value)
{
    if (value == m_value)
        return;
    m_value = value;
    refresh();
}

void CalendarDateField::setHasError(bool hasError)
{
    if (hasError == m_hasError)
        return;
    m_hasError = hasError;
    refresh();
}

void CalendarDateField::refresh()
{
    m_valueView->setText(calendarDateText(m_value));
    widgets::setTone(m_valueView, m_value ? widgets::Tone::normal : widgets::Tone::muted);
    setProperty("error", m_hasError);
    widgets::setTone(m_labelView, m_hasError ? widgets::Tone::error : widgets::Tone::muted);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Qt does not re-evaluate style sheet rules on a property when it changes, so the new `error`
    // value needs a repolish to show.
    widgets::repolish(this);
}

void CalendarDateField::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the box and released outside opens nothing.
    if (rect().contains(event->position().toPoint()))
        pick();
}

void CalendarDateField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        pick();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CalendarDateField::changeEvent(QEvent* event)
{
    // The date text depends on language and locale, and the cursor on the enabled state.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange
        || event->type() == QEvent::EnabledChange)
        refresh();
    QFrame::changeEvent(event);
}

void CalendarDateField::pick()
{
    if (!isEnabled())
        return;
    // The field may be destroyed while the picker is open. The QPointer turns null then, and it is
    // tested before any member is touched after the wait.
    async::run(
        [this, self = QPointer<CalendarDateField>(this)]() -> QCoro::Task<> {
            const QDate today = async::clock().now().date();
            // On any day of 2025 this runs from 1 January 2015 to 1 January 2035.
            const widgets::DateRange range {QDate(today.year() - 10, 1, 1), QDate(today.year() + 10, 1, 1)};
            QCoro::Task<std::optional<QDate>> picking = widgets::pickDate(this, m_value.value_or(today), range, false);
            const std::optional<QDate> chosen = co_await std::move(picking);
            if (!self)
                co_return;
            // Leaving the picker without a day gives no value, so the callback is not called and
            // the date stays.
            if (chosen && m_onPicked)
                m_onPicked(*chosen);
        },
        u"calendar date field"_s);
}

} // namespace quillora::academics

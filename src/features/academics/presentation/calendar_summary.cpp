/*
 * Shows a school's calendar status as a column of text lines above a button. The constructor
 * builds the widgets once, then watches the school's years; each update replaces the stored list
 * and calls refresh, which picks a year and a term and sets the texts and the visibility of the
 * lines. A language change runs the same refresh on the stored years.
 */
#include "features/academics/presentation/calendar_summary.h"

#include "core/async/clock.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/academics/data/calendar_repository.h"
#include "features/academics/presentation/calendar_date_field.h"
#include "quillora_domain/calendar/academic_calendar.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

// Missing text and text that is no ISO date both give none, so calendarDateText shows either as
// not set.
std::optional<QDate> parsedDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QLabel* line(const QString& name, widgets::Tone tone, QWidget* parent)
{
    auto* label = widgets::makeLabel({}, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    widgets::setTone(label, tone);
    return label;
}

} // namespace

CalendarSummary::CalendarSummary(
    QString schoolId, std::function<void(const QString& schoolId)> openCalendar, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"calendarSummary"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_noYears = line(u"calendarSummaryNoYears"_s, widgets::Tone::normal, this);
    m_dates = line(u"calendarSummaryDates"_s, widgets::Tone::normal, this);
    m_daysLeft = line(u"calendarSummaryDaysLeft"_s, widgets::Tone::normal, this);
    m_noCurrentTerm = line(u"calendarSummaryNoCurrentTerm"_s, widgets::Tone::error, this);
    m_yearEnds = line(u"calendarSummaryYearEnds"_s, widgets::Tone::muted, this);
    m_incomplete = line(u"calendarSummaryIncomplete"_s, widgets::Tone::error, this);
    for (QLabel* label : {m_noYears, m_dates, m_daysLeft, m_noCurrentTerm, m_yearEnds, m_incomplete})
        column->addWidget(label);
    m_open = widgets::makeButton({}, widgets::ButtonVariant::outlined, this);
    m_open->setObjectName(u"calendarSummaryOpen"_s);
    widgets::setButtonIcon(m_open, u"calendar_month"_s);
    // The callback is moved into the connection, which is its one owner from here on; an empty one
    // makes the click do nothing.
    connect(m_open, &QPushButton::clicked, this, [this, openCalendar = std::move(openCalendar)] {
        if (openCalendar)
            openCalendar(m_schoolId);
    });
    column->addSpacing(4);
    column->addWidget(m_open, 0, Qt::AlignLeft);

    // Comes last because refresh writes to all the labels and the button. While the provider has
    // no value the list is emptied, which refresh treats as a school without years.
    state::watch(this, yearsProvider(m_schoolId), [this](const state::AsyncValue<QList<YearRow>>& years) {
        const QList<YearRow>* value = years.valueOrNull();
        m_years = value ? *value : QList<YearRow>();
        refresh();
    });
}

void CalendarSummary::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // `year` and `term` point into `m_years` and are used within this call alone, as the next
    // update replaces the list.
    const YearRow* year = nullptr;
    for (const YearRow& candidate : m_years) {
        if (candidate.isCurrent) {
            year = &candidate;
            break;
        }
    }
    // Without a year marked current the first in the list stands in, so `year` stays null just for
    // an empty list.
    if (!year && !m_years.isEmpty())
        year = &m_years.front();
    const TermRow* term = nullptr;
    if (year) {
        for (const TermRow& candidate : year->terms) {
            if (candidate.isCurrent) {
                term = &candidate;
                break;
            }
        }
    }
    // Also false without a year: an empty list shows both the no-years and the incomplete line,
    // and the button offers the set-up.
    const bool complete = year && year->isComplete();

    widgets::bindText(m_noYears, &widgets::UiTexts::calendarNoYears);
    m_noYears->setVisible(year == nullptr);
    m_dates->setVisible(year != nullptr);
    // Hidden first and shown again only if the current term has a readable end date; otherwise a
    // count from an earlier refresh would stay on screen.
    m_daysLeft->setVisible(false);
    m_noCurrentTerm->setVisible(year && !term);
    m_yearEnds->setVisible(year && year->endsOn.has_value());
    if (year) {
        m_dates->setText(widgets::uiTexts().labelledText(year->label,
            calendarDateText(parsedDate(year->startsOn)) + u" - "_s + calendarDateText(parsedDate(year->endsOn))));
        if (term) {
            if (const std::optional<QDate> ends = parsedDate(term->endsOn)) {
                // The term's end counts from the start of its last day in local time.
                const int days = domain::AcademicCalendar::daysLeft(async::clock().now(), ends->startOfDay());
                m_daysLeft->setText(texts.calendarDaysLeft(term->name, days));
                m_daysLeft->setVisible(true);
            }
        }
        widgets::bindText(m_noCurrentTerm, &widgets::UiTexts::calendarNoCurrentTerm);
        m_yearEnds->setText(texts.calendarYearEndsOn(calendarDateText(parsedDate(year->endsOn))));
    }
    widgets::bindText(m_incomplete, &widgets::UiTexts::calendarIncomplete);
    m_incomplete->setVisible(!complete);
    m_open->setText(complete ? texts.calendarOpen() : texts.calendarSetUp());
}

QStringList CalendarSummary::lines() const
{
    QStringList shown;
    for (const QLabel* label : {m_noYears, m_dates, m_daysLeft, m_noCurrentTerm, m_yearEnds, m_incomplete}) {
        // isHidden looks at the label's own flag. isVisible would be false for every label until
        // the window is on screen, and the result would be empty.
        if (!label->isHidden())
            shown << label->text();
    }
    return shown;
}

void CalendarSummary::changeEvent(QEvent* event)
{
    // The composed lines are plain strings set by refresh, so they must be built again in the new
    // language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace quillora::academics

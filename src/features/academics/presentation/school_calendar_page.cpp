/*
 * Gathers the school's years, its record and the person's roles into one CalendarProps and passes
 * that to whichever layouts exist. Each of the three watches stores its latest value and calls
 * recompute, the one place where the props are derived. The layouts send the user's choices back
 * as actions, which run the coroutines changeFeeMode and addNextYear. These write through the
 * repositories and report the outcome in a transient message; new years reach the screen through
 * the watch, not from the coroutine.
 */
#include "features/academics/presentation/school_calendar_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/academics/data/calendar_repository.h"
#include "features/academics/presentation/school_calendar_layouts.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "quillora_domain/calendar/academic_calendar.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

using school::FeePaymentMode;

namespace {

// A missing or unreadable ISO date gives none, so a year without dates leads to a next year
// without dates instead of an error.
std::optional<QString> movedOn(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return domain::AcademicCalendar::nextYearDate(date).toString(Qt::ISODate);
}

QString failureText(const std::exception& failure)
{
    return widgets::uiTexts().calendarSaveFailed(QString::fromUtf8(failure.what()));
}

} // namespace

SchoolCalendarPage::SchoolCalendarPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"schoolCalendarPage"_s);
    // Set before the screen is created, because the layout builders below copy m_props.
    m_props.schoolId = m_schoolId;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = widgets::makeLabel(&widgets::UiTexts::calendarTitle, theme::TextStyle::titleLarge, this);
    m_title->setObjectName(u"calendarTitle"_s);
    m_title->setContentsMargins(24, 16, 24, 4);
    column->addWidget(m_title);

    const CalendarActions actions {
        [this](FeePaymentMode mode) { async::run(changeFeeMode(mode), u"school calendar"_s); },
        [this] { async::run(addNextYear(), u"school calendar"_s); },
    };
    // Each builder gives its layout away through the unique_ptr and keeps only a QPointer, which
    // turns null when the layout is destroyed. A layout built later starts from m_props as it
    // stands at that moment.
    m_screen = new adaptive::AdaptiveScreen(
        [this, actions] {
            auto layout = std::make_unique<SchoolCalendarMobile>(m_props, actions);
            m_mobile = layout.get();
            return layout;
        },
        [this, actions] {
            auto layout = std::make_unique<SchoolCalendarWide>(m_props, actions);
            m_wide = layout.get();
            return layout;
        },
        this);
    column->addWidget(m_screen, 1);

    // While loading without a value, m_years stays as it is, and at the start that means unset,
    // which shows the spinner. A failure without a value becomes an empty list, so the spinner
    // does not turn for ever.
    state::watch(this, yearsProvider(m_schoolId), [this](const state::AsyncValue<QList<YearRow>>& years) {
        if (const QList<YearRow>* value = years.valueOrNull())
            m_years = *value;
        else if (!years.isLoading())
            m_years = QList<YearRow>();
        recompute();
    });
    state::watch(this, school::schoolProvider(m_schoolId),
        [this](const state::AsyncValue<std::optional<school::SchoolView>>& record) {
            if (const std::optional<school::SchoolView>* value = record.valueOrNull())
                m_school = *value;
            // The chosen timing has come back with the record: the record speaks for it again.
            if (m_chosenFeeMode && !m_feeModeSaving && m_school
                && school::parseFeePaymentMode(m_school->feePaymentMode) == *m_chosenFeeMode)
                m_chosenFeeMode.reset();
            recompute();
        });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        recompute();
    });
}

SchoolCalendarLayout* SchoolCalendarPage::shownLayout() const
{
    return qobject_cast<SchoolCalendarLayout*>(m_screen->current());
}

// Derives the props afresh from the stored inputs. Anything that changes an input, including
// m_feeModeSaving and m_chosenFeeMode, must call this afterwards or the layouts keep the old
// state.
void SchoolCalendarPage::recompute()
{
    CalendarProps props;
    props.schoolId = m_schoolId;
    props.loading = !m_years.has_value();
    props.years = m_years.value_or(QList<YearRow>());
    // Until the record arrives, termly stands in. A timing chosen on this page takes precedence
    // over either on the next line.
    const FeePaymentMode stored
        = m_school ? school::parseFeePaymentMode(m_school->feePaymentMode) : FeePaymentMode::termly;
    props.feeMode = m_chosenFeeMode.value_or(stored);
    props.feeModeSaving = m_feeModeSaving;
    props.termsPerYear = m_school && m_school->termCount ? *m_school->termCount : 3;
    props.canEdit = m_roles.contains(u"principal"_s);
    props.canManageSequences
        = props.canEdit || m_roles.contains(u"proprietor"_s) || m_roles.contains(u"vice_principal"_s);
    // Unchanged props stop here, so a watch that delivers nothing new does not push the layouts
    // through another update.
    if (props == m_props)
        return;
    m_props = props;
    for (SchoolCalendarLayout* layout : {m_wide.data(), m_mobile.data()}) {
        if (layout)
            layout->setProps(m_props);
    }
}

// Works in two steps with separate failures: the timing is written first, then the charges are
// re-dated. If the first fails, the second never starts; if only the second fails, the new timing
// stays chosen.
QCoro::Task<> SchoolCalendarPage::changeFeeMode(FeePaymentMode mode)
{
    if (mode == m_props.feeMode || m_feeModeSaving || !m_props.canEdit)
        co_return;
    // The page may be destroyed during a co_await. What is needed afterwards is therefore copied
    // or read from the scope now, and members are touched later only when self is still set.
    const QPointer<SchoolCalendarPage> self(this);
    const QString schoolId = m_schoolId;
    state::ProviderScope& scope = state::scopeFor(this);
    const auto schools = scope.read(school::schoolRepositoryProvider);
    const auto calendar = scope.read(calendarRepositoryProvider);
    // Set before the first suspension, so a second call returns at the guard above and the picker
    // is disabled meanwhile.
    m_feeModeSaving = true;
    recompute();
    try {
        QCoro::Task<> writing = schools->setFeePaymentMode(mode, schoolId);
        co_await std::move(writing);
    } catch (const std::exception& failure) {
        if (self) {
            m_feeModeSaving = false;
            recompute();
            widgets::showTransientMessage(this, failureText(failure));
        }
        co_return;
    }
    if (self) {
        m_chosenFeeMode = mode;
        m_feeModeSaving = false;
        recompute();
    }
    // Not tied to self: the charges are re-dated even if the page was closed while the timing was
    // being written. Only the message needs the page.
    try {
        QCoro::Task<ChargeRedating> redating = calendar->redateAllCharges(mode, schoolId);
        const ChargeRedating redated = co_await std::move(redating);
        if (self)
            widgets::showTransientMessage(this, widgets::uiTexts().calendarFeeModeSaved(redated.updated));
    } catch (const std::exception& failure) {
        if (self)
            widgets::showTransientMessage(this, failureText(failure));
    }
}

QCoro::Task<> SchoolCalendarPage::addNextYear()
{
    if (!m_props.canEdit)
        co_return;
    const QPointer<SchoolCalendarPage> self(this);
    // The years come newest first, so the front one is the year to continue from.
    const std::optional<YearRow> latest = m_props.years.isEmpty() ? std::nullopt : std::optional(m_props.years.front());
    QString label;
    if (latest) {
        label = domain::AcademicCalendar::nextYearLabel(latest->label);
    } else {
        // Without any year the label starts from the clock: in 2025 it becomes "2025/2026", and
        // both dates stay empty.
        const int year = async::clock().now().date().year();
        label = QString::number(year) + u"/"_s + QString::number(year + 1);
    }
    const std::optional<QString> startsOn = latest ? movedOn(latest->startsOn) : std::nullopt;
    const std::optional<QString> endsOn = latest ? movedOn(latest->endsOn) : std::nullopt;
    const auto calendar = state::scopeFor(this).read(calendarRepositoryProvider);
    const QString schoolId = m_schoolId;
    // Taken before the wait, like the repository and the school id, so createYear gets the values
    // that held at the click.
    const int terms = m_props.termsPerYear;
    try {
        QCoro::Task<> creating = calendar->createYear(schoolId, label, startsOn, endsOn, terms);
        co_await std::move(creating);
        if (self)
            widgets::showTransientMessage(this, widgets::uiTexts().calendarYearAdded(label));
    } catch (const std::exception& failure) {
        if (self)
            widgets::showTransientMessage(this, failureText(failure));
    }
}

void SchoolCalendarPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        widgets::bindText(m_title, &widgets::UiTexts::calendarTitle);
    QWidget::changeEvent(event);
}

} // namespace quillora::academics

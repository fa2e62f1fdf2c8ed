/*
 * Shows the daily register of one class and lets people with the right roles mark it, print it and
 * open its summaries. A change of school clears the state, draws the page and watches the school's
 * classes; choosing a class or day then starts load, which fills the rows and the status map that
 * the views, marking and printing share. render builds the whole body, while renderFilterBar and
 * renderContent replace only their own part and showStatuses only hands new marks to the view.
 * Database work runs in coroutines that copy the class and day they start with. After each wait
 * they check that the page still exists, and where they change the shown register, that the choice
 * is still the same.
 */
#include "features/attendance/presentation/attendance_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/typography.h"
#include "core/widgets/date_field.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/presentation/attendance_print.h"
#include "features/attendance/presentation/attendance_providers.h"
#include "features/attendance/presentation/attendance_sheets.h"
#include "features/attendance/presentation/attendance_texts.h"
#include "features/attendance/presentation/mobile/attendance_mobile.h"
#include "features/attendance/presentation/register_card.h"
#include "features/attendance/presentation/register_page_frame.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/overview/presentation/overview_strips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

constexpr int kGap = 16;

// The parts are named after the box: attendanceNoSchool holds attendanceNoSchoolTitle and
// attendanceNoSchoolText.
QWidget* placeholder(const QString& title, const QString& subtitle, const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(6);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
    heading->setObjectName(name + u"Title"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = widgets::makeLabel(subtitle, theme::TextStyle::bodyMedium, box);
    text->setObjectName(name + u"Text"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    widgets::setTone(text, widgets::Tone::muted);
    column->addWidget(text);
    return box;
}

} // namespace

AttendancePage::AttendancePage(QWidget* parent)
    : QWidget(parent)
    , m_date(QDate::currentDate())
{
    setObjectName(u"attendancePage"_s);
    // The column has to exist before any of the callbacks below can run, because render inserts
    // the body into it.
    m_column = registerPageColumn(this);
    // The first redraw callback starts over for a school. The second keeps class, day and marks
    // and redraws only the two parts that look at the roles: the school overview button in the bar
    // and the marking callbacks in the content.
    followSchoolAndRoles(
        this, m_following, [this] { return m_body != nullptr; }, [this] { followSchool(); },
        [this] {
            if (m_body) {
                renderFilterBar();
                renderContent();
            }
        });
    // Only a switch between the mobile and the wide layout rebuilds the page; any other resize
    // leaves the widgets alone.
    new adaptive::WindowSizeWatch(this, [this](QSize) {
        const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
        if (mobile == m_mobile)
            return;
        m_mobile = mobile;
        render();
    });
    // Drawn again in a new language, with the day, the class and the marks kept.
    widgets::followLanguage(this, [this] {
        if (m_body)
            render();
    });
}

AttendancePage::~AttendancePage() = default;

// The day in the form the repository expects. The coroutines also compare this text after a wait
// to notice that another day was chosen.
QString AttendancePage::dateText() const
{
    return widgets::isoDateText(m_date);
}

// Starts the page over for the current school. The old watch goes first, then class, rows and
// marks, so nothing of the previous school is drawn; without a school it ends at the placeholder
// that render shows.
void AttendancePage::followSchool()
{
    delete m_classWatch;
    m_classId.reset();
    m_rows.clear();
    m_statusMap.clear();
    // A load still running drops its result once the class is gone and so would not reset this
    // flag itself.
    m_loading = false;
    m_classes = state::AsyncValue<QList<ClassOption>>::loading();
    render();
    if (!m_following.schoolId)
        return;
    // Each update redraws the picker, but a class is chosen only while there is none, so a later
    // change of the list does not move the person away from their class.
    m_classWatch = state::watch(this, attendanceClassesProvider(*m_following.schoolId),
        [this](const state::AsyncValue<QList<ClassOption>>& classes) {
            m_classes = classes;
            renderFilterBar();
            const QList<ClassOption>* list = classes.valueOrNull();
            if (!list || list->isEmpty() || m_classId)
                return;
            // The first class, once this frame is drawn, unless one was chosen meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, self = QPointer(this)] {
                    // The list is read again here because it may have changed or emptied since the
                    // call was queued.
                    const QList<ClassOption>* now = m_classes.valueOrNull();
                    if (self && !m_classId && now && !now->isEmpty())
                        chooseClass(now->first().id);
                },
                Qt::QueuedConnection);
        });
}

// Builds the body anew from the members, which is why class, day and marks survive a new language
// or layout. Without a school only a placeholder is drawn.
void AttendancePage::render()
{
    widgets::retireWidget(m_body);
    // These widgets belonged to the old body. The redraw methods take null to mean there is
    // nothing to update, and without a school the pointers stay null.
    m_filterBar = nullptr;
    m_content = nullptr;
    m_print = nullptr;
    m_printBottom = nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_body = new QWidget(m_column->parentWidget());
    m_body->setObjectName(u"attendanceBody"_s);
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(kGap);
    m_column->insertWidget(0, m_body);

    if (!m_following.schoolId) {
        m_bodyColumn->addWidget(placeholder(texts.attendanceNoActiveSchoolTitle(),
            texts.attendanceNoActiveSchoolSubtitle(), u"attendanceNoSchool"_s, m_body));
        return;
    }
    m_print = widgets::makeButton(&widgets::UiTexts::attendancePrintRegister, widgets::ButtonVariant::outlined);
    m_print->setObjectName(u"attendancePrint"_s);
    widgets::setButtonIcon(m_print, u"print"_s);
    connect(m_print, &QPushButton::clicked, this, [this] { printRegister(); });
    auto* header = new widgets::PageHeader(
        {&widgets::UiTexts::attendanceSectionOperations, &widgets::UiTexts::navAttendance, u"fact_check"_s, {}},
        {m_print}, m_body);
    header->setObjectName(u"attendanceHeader"_s);
    m_bodyColumn->addWidget(header);
    m_bodyColumn->addWidget(new overview::AttendanceOverviewStrip(*m_following.schoolId, m_body));

    m_filterBar = new QWidget(m_body);
    m_filterBar->setObjectName(u"attendanceFilterBar"_s);
    new QVBoxLayout(m_filterBar);
    m_filterBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->addWidget(m_filterBar);

    m_content = new QWidget(m_body);
    m_content->setObjectName(u"attendanceContent"_s);
    new QVBoxLayout(m_content);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->addWidget(m_content);

    // The second print button sits in its own row so that refreshPrint can hide the whole row; the
    // button in the header is only disabled.
    m_printBottom = new QWidget(m_body);
    auto* bottom = new QHBoxLayout(m_printBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    auto* again = widgets::makeButton(
        &widgets::UiTexts::attendancePrintRegister, widgets::ButtonVariant::outlined, m_printBottom);
    again->setObjectName(u"attendancePrintBottom"_s);
    widgets::setButtonIcon(again, u"print"_s);
    connect(again, &QPushButton::clicked, this, [this] { printRegister(); });
    bottom->addWidget(again);
    m_bodyColumn->addWidget(m_printBottom);

    // Both parts start as empty containers and are filled here, in the same way as on every later
    // change.
    renderFilterBar();
    renderContent();
}

// Replaces the contents of the bar from the class list, the day, the roles and the layout. Whoever
// changes one of these has to call it, as nothing in the bar updates itself.
void AttendancePage::renderFilterBar()
{
    if (!m_filterBar)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* layout = static_cast<QVBoxLayout*>(m_filterBar->layout());
    // The redraw can start inside a callback of this very bar: choosing in the picker runs
    // chooseClass, which comes back here. The widget is therefore handed to retireWidget; the
    // layout item taken out belongs to the caller and is deleted separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* shown = item->widget();
        widgets::retireWidget(shown);
        delete item;
    }
    auto* bar = new QWidget(m_filterBar);
    layout->addWidget(bar);

    QWidget* classPicker = nullptr;
    // The list is asked for first, so the error label appears only when there is no list to offer,
    // and the progress bar only when there is neither.
    if (const QList<ClassOption>* classes = m_classes.valueOrNull()) {
        QList<widgets::PickerOption<QString>> options;
        for (const ClassOption& option : *classes)
            options.append({option.id, option.name, {}, {}});
        auto* picker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.attendanceClassLabel(), std::move(options),
            [this](const std::optional<QString>& chosen) {
                // An empty choice leaves the current class as it is.
                if (chosen)
                    chooseClass(*chosen);
            },
            m_classId, u"groups"_s);
        picker->setObjectName(u"attendanceClassPicker"_s);
        classPicker = picker;
    } else if (m_classes.hasError()) {
        auto* error = widgets::makeLabel(m_classes.errorMessage(), theme::TextStyle::bodyMedium);
        error->setObjectName(u"attendanceClassesError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        classPicker = error;
    } else {
        auto* progress = new QProgressBar;
        progress->setObjectName(u"attendanceClassesLoading"_s);
        // A range from 0 to 0 makes Qt show a busy bar without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        progress->setMinimumWidth(160);
        classPicker = progress;
    }

    auto* date = widgets::makeButton(dateText(), widgets::ButtonVariant::outlined);
    date->setObjectName(u"attendanceDate"_s);
    widgets::setButtonIcon(date, u"calendar_today"_s);
    connect(date, &QPushButton::clicked, this, [this] { pickDate(); });

    auto* summary = widgets::makeButton(&widgets::UiTexts::attendanceSummaryTitle, widgets::ButtonVariant::text);
    summary->setObjectName(u"attendanceSummaryButton"_s);
    // The summary needs a class; chooseClass redraws the bar, which enables the button.
    summary->setEnabled(m_classId.has_value());
    connect(summary, &QPushButton::clicked, this, [this] { openSummary(); });

    // Stays null for a person without one of the overview roles, and both layouts below then leave
    // it out.
    QPushButton* school = nullptr;
    if (canSeeSchoolOverview()) {
        school = widgets::makeButton(&widgets::UiTexts::attendanceSchoolWideTooltip, widgets::ButtonVariant::text);
        school->setObjectName(u"attendanceSchoolWide"_s);
        connect(school, &QPushButton::clicked, this, [this] { openSchoolOverview(); });
    }

    if (m_mobile) {
        auto* column = new QVBoxLayout(bar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(classPicker, 0, Qt::AlignLeft);
        column->addWidget(date, 0, Qt::AlignLeft);
        auto* buttons = new widgets::WrapLayout;
        buttons->addWidget(summary);
        if (school)
            buttons->addWidget(school);
        column->addLayout(buttons);
    } else {
        auto* row = new widgets::WrapLayout(bar, 12, 8);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* part :
            {classPicker, static_cast<QWidget*>(date), static_cast<QWidget*>(summary), static_cast<QWidget*>(school)}) {
            if (part)
                row->addWidget(part);
        }
    }
}

// Draws one of five states, tested in this order: no class (empty), loading, no pupils, the phone
// view, the register card. Loading comes before the test for pupils, since m_rows still holds the
// previous class or day until the new rows arrive.
void AttendancePage::renderContent()
{
    // Comes before the early returns, so the print buttons are right in every state.
    refreshPrint();
    if (!m_content)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* shown = item->widget();
        widgets::retireWidget(shown);
        delete item;
    }
    // Cleared together with the widgets, because showStatuses calls whichever of the two is set.
    m_card = nullptr;
    m_phone = nullptr;
    if (!m_classId)
        return;
    if (m_loading) {
        auto* spinner = new widgets::ProgressSpinner(32, 3);
        spinner->setObjectName(u"attendanceLoading"_s);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (m_rows.isEmpty()) {
        // No rows can mean an empty class or a database that is not ready yet, and the text tells
        // the two apart.
        layout->addWidget(local::powerSyncReady
                ? placeholder(texts.attendanceNoStudentsTitle(), texts.attendanceNoStudentsSubtitle(),
                    u"attendanceNoStudents"_s, m_content)
                : placeholder(texts.attendanceWaitingForSync(), texts.attendanceSyncingSubtitle(),
                    u"attendanceWaitingForSync"_s, m_content));
        return;
    }
    // Without the right to mark, the callbacks below stay empty while rows and statuses are still
    // passed to the view.
    const bool marks = canMark();
    if (m_mobile) {
        AttendanceMobile::Fields fields;
        for (const DayAttendance& row : m_rows)
            fields.pupils.append({row.fullName, row.studentId});
        fields.statuses = kStatuses;
        fields.statusMap = m_statusMap;
        // The texts are fetched on each call, so the letter follows the language in use at that
        // moment.
        fields.letter = [](const QString& status) { return attendanceStatusLetter(widgets::uiTexts(), status); };
        if (marks) {
            fields.onSet = [this](const QString& id, const QString& status) { set(id, status); };
            fields.onMarkRest = [this] { markDay(); };
        }
        m_phone = new AttendanceMobile(std::move(fields), m_content);
        layout->addWidget(m_phone);
        return;
    }
    std::function<void(const QString&, const QString&)> onSet;
    if (marks)
        onSet = [this](const QString& id, const QString& status) { set(id, status); };
    m_card = new RegisterCard(m_rows, m_statusMap, std::move(onSet), m_content);
    layout->addWidget(m_card);
}

// Has to run whenever the class, the loading flag or the rows change; renderContent does so at its
// start. Both pointers are null while no school is active.
void AttendancePage::refreshPrint()
{
    const bool enabled = printEnabled();
    if (m_print)
        m_print->setEnabled(enabled);
    if (m_printBottom)
        m_printBottom->setVisible(enabled);
}

// Passes the changed marks to the view in place instead of rebuilding it. At most one of the two
// views exists, and none while the register loads.
void AttendancePage::showStatuses()
{
    if (m_card)
        m_card->setStatusMap(m_statusMap);
    if (m_phone)
        m_phone->setStatusMap(m_statusMap);
}

// The bar is redrawn here because load only redraws the content: the picker must show the class
// and the summary button becomes available.
void AttendancePage::chooseClass(const QString& classId)
{
    m_classId = classId;
    renderFilterBar();
    load();
}

void AttendancePage::chooseDate(QDate date)
{
    m_date = date;
    renderFilterBar();
    load();
}

// The picker offers days from 1 January 2020 to 1 January 2100. Closing it without a day changes
// nothing, and the page is checked after the wait because it may be gone by then.
void AttendancePage::pickDate()
{
    async::run(
        [this, self = QPointer(this)]() -> QCoro::Task<> {
            const widgets::DateRange range {QDate(2020, 1, 1), QDate(2100, 1, 1)};
            auto picking = widgets::pickDate(this, m_date, range, false);
            const std::optional<QDate> picked = co_await std::move(picking);
            if (self && picked)
                chooseDate(*picked);
        },
        u"attendance date"_s);
}

// Shows the spinner at once and reads the rows in the background. Without a class it does nothing,
// so chooseDate may call it at any time.
void AttendancePage::load()
{
    if (!m_classId)
        return;
    m_loading = true;
    renderContent();
    // Copies of the choice the read is for, to be compared with the members when the rows arrive.
    const QString classId = *m_classId;
    const QString date = dateText();
    async::run(
        [this, self = QPointer(this), classId, date]() -> QCoro::Task<> {
            const auto repository = state::scopeFor(this).read(attendanceRepositoryProvider);
            auto reading = repository->dayAttendance(date, classId);
            QList<DayAttendance> rows = co_await std::move(reading);
            // A result counts only for the class and day it was read for: a later choice has its own load.
            if (!self || m_classId != classId || dateText() != date)
                co_return;
            // Marks and rows are replaced together and only after the wait, so the view never
            // pairs one class's pupils with the marks of another.
            m_statusMap.clear();
            for (const DayAttendance& row : rows) {
                // A pupil without a status gets no entry; a missing entry is what not marked means
                // throughout the page.
                if (row.status)
                    m_statusMap.insert(row.studentId, *row.status);
            }
            m_rows = std::move(rows);
            m_loading = false;
            renderContent();
        },
        u"attendance load"_s);
}

// Shows the new status before it is stored, so the person need not wait for the database, and
// takes it back if storing fails.
void AttendancePage::set(const QString& studentId, const QString& status)
{
    if (!m_following.schoolId || !m_classId)
        return;
    // Kept for the way back: a pupil changed from late to absent returns to late after a failure,
    // one who was unmarked loses the entry again.
    const std::optional<QString> previous
        = m_statusMap.contains(studentId) ? std::optional(m_statusMap.value(studentId)) : std::nullopt;
    m_statusMap.insert(studentId, status);
    showStatuses();
    // Day, school and class are copied now, so the status goes to the register it was set in even
    // if the person moves on meanwhile.
    const QString date = dateText();
    const QString schoolId = *m_following.schoolId;
    const QString classId = *m_classId;
    async::run(
        [this, self = QPointer(this), date, schoolId, classId, studentId, status, previous]() -> QCoro::Task<> {
            const auto repository = state::scopeFor(this).read(attendanceRepositoryProvider);
            std::exception_ptr failure;
            // The error is caught here instead of being left to async::run, because the mark on
            // screen has to be put right as well.
            try {
                auto storing = repository->setStatus(date, schoolId, status, studentId, classId);
                co_await std::move(storing);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure || !self)
                co_return;
            // The status shown goes back to what is stored, unless a later choice replaced it meanwhile.
            if (m_classId == classId && dateText() == date && m_statusMap.value(studentId) == status) {
                if (previous)
                    m_statusMap.insert(studentId, *previous);
                else
                    m_statusMap.remove(studentId);
                showStatuses();
            }
            // The message also appears after a move to another class or day, since the status was
            // not stored there either way.
            const widgets::UiTexts& texts = widgets::uiTexts();
            widgets::showErrorMessage(
                this, texts.attendanceStatusNotSaved(errors::FriendlyError::from(failure, texts).oneLine()));
        },
        u"attendance status"_s);
}

// Completes the day for the pupils shown. Unlike set, it changes the marks on screen only after
// the write has succeeded, so an error leaves them as they were.
void AttendancePage::markDay()
{
    if (!m_following.schoolId || !m_classId)
        return;
    QStringList pupils;
    QMap<QString, QString> exceptions;
    for (const DayAttendance& row : m_rows) {
        pupils.append(row.studentId);
        const QString status = m_statusMap.value(row.studentId);
        // Only statuses other than present need passing on, as the repository fills in present for
        // the rest. With a unmarked, b late and c present, the map holds just b, and a and c are
        // stored as present.
        if (!status.isEmpty() && status != u"present")
            exceptions.insert(row.studentId, status);
    }
    const QString date = dateText();
    const QString schoolId = *m_following.schoolId;
    const QString classId = *m_classId;
    async::run(
        [this, self = QPointer(this), date, schoolId, classId, pupils, exceptions]() -> QCoro::Task<> {
            const auto repository = state::scopeFor(this).read(attendanceRepositoryProvider);
            auto marking = repository->markDay(date, exceptions, pupils, schoolId, classId);
            co_await std::move(marking);
            // The day is already stored at this point; a changed class or day only means that
            // these marks no longer belong on the screen.
            if (!self || m_classId != classId || dateText() != date)
                co_return;
            // Repeats the repository's rule on the marks shown, which spares a second read.
            for (const QString& pupil : pupils)
                m_statusMap.insert(pupil, exceptions.value(pupil, u"present"_s));
            showStatuses();
        },
        u"attendance mark day"_s);
}

// Opens the day's figures for all classes of the school. It needs no chosen class, and the sheet
// opens with an empty list while the database is not ready.
void AttendancePage::openSchoolOverview()
{
    if (!m_following.schoolId)
        return;
    const QString schoolId = *m_following.schoolId;
    const QString date = dateText();
    async::run(
        [this, self = QPointer(this), schoolId, date]() -> QCoro::Task<> {
            QList<ClassDaySummary> classes;
            // Without the local database there is no class to show yet.
            if (local::powerSyncReady) {
                const auto repository = state::scopeFor(this).read(attendanceRepositoryProvider);
                auto reading = repository->schoolDaySummary(date, schoolId);
                classes = co_await std::move(reading);
            }
            if (!self)
                co_return;
            auto showing = showSchoolDaySheet(this, date, std::move(classes));
            co_await std::move(showing);
        },
        u"attendance school day"_s);
}

// The counts cover all dates, so the chosen day plays no part and only the class is copied.
void AttendancePage::openSummary()
{
    if (!m_classId)
        return;
    const QString classId = *m_classId;
    async::run(
        [this, self = QPointer(this), classId]() -> QCoro::Task<> {
            const auto repository = state::scopeFor(this).read(attendanceRepositoryProvider);
            auto reading = repository->summary(classId);
            QList<AttendanceSummary> pupils = co_await std::move(reading);
            if (!self)
                co_return;
            auto showing = showSummarySheet(this, std::move(pupils));
            co_await std::move(showing);
        },
        u"attendance summary"_s);
}

// Prints the marks as they stand on screen, including one that is still being stored. The check of
// printEnabled keeps out the rows of an earlier choice while a new one loads.
void AttendancePage::printRegister()
{
    if (!printEnabled() || !m_following.schoolId)
        return;
    // The title joins document name, class and day with " - ", so class 2B on 10 March 2025 ends
    // in "2B - 2025-03-10". An unknown class name is left out together with its dash.
    QStringList title {widgets::uiTexts().attendanceDocDayRegister()};
    if (const QString name = className(); !name.isEmpty())
        title.append(name);
    title.append(dateText());
    QList<RegisterPrintRow> rows;
    rows.reserve(m_rows.size());
    for (const DayAttendance& row : m_rows) {
        // The status comes from the map and not from the row, because marks set since the load are
        // kept only in the map.
        const QString status = m_statusMap.value(row.studentId);
        rows.append({row.fullName, status.isEmpty() ? std::nullopt : std::optional(status)});
    }
    async::run(printAttendanceRegister(this, std::move(rows), *m_following.schoolId, title.join(u" - "_s)),
        u"attendance print"_s);
}

bool AttendancePage::canMark() const
{
    return auth::canMarkSchoolAttendance(m_following.roles);
}

// One of these four roles is enough. The test is separate from canMark, so seeing the overview and
// marking do not depend on each other here.
bool AttendancePage::canSeeSchoolOverview() const
{
    for (const QString& role : {u"discipline_master"_s, u"principal"_s, u"proprietor"_s, u"vice_principal"_s}) {
        if (m_following.roles.contains(role))
            return true;
    }
    return false;
}

// The loading flag matters because m_rows keeps the previous rows during a load.
bool AttendancePage::printEnabled() const
{
    return m_classId && !m_loading && !m_rows.isEmpty();
}

// Empty when there is no class list or the chosen class is not in it.
QString AttendancePage::className() const
{
    if (const QList<ClassOption>* classes = m_classes.valueOrNull()) {
        for (const ClassOption& option : *classes) {
            if (option.id == m_classId)
                return option.name;
        }
    }
    return {};
}

} // namespace quillora::attendance

/*
 * Reads the departments a person heads, then the teachers' hours of the chosen one, and shows them
 * as totals and a table. load() needs both the active school and the viewer's person, and ends in
 * refresh(), which reads the rows for the dates in the fields. render() rebuilds the whole body,
 * while renderRows() replaces only the results, so a read for new dates leaves the fields in
 * place. Reads run as coroutines that hold the page by QPointer, and m_generation makes sure that
 * only the latest read of hours is shown.
 */
#include "features/staff/presentation/department_teachers_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/date_field.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/wrap_layout.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/presentation/school_print.h"
#include "features/staff/data/teacher_hours_repository.h"
#include "features/staff/presentation/department_teacher_sheet.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

using Row = domain::staff::TeacherHours;

// Sorting uses the values behind the cells, not their text: as numbers 9.5 hours come before 10.0,
// while as text "10.0" would come first. A teacher without a register shows "-" but is compared as
// an empty date text.
QList<widgets::TableColumn<Row>> columns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {
        widgets::textColumn<Row>(texts.deptTeachersColTeacher(), [](const Row& row) { return row.name; },
            {.compare = utils::byText(&Row::name), .flex = 3, .minWidth = 180, .primary = true}),
        widgets::textColumn<Row>(texts.deptTeachersColSubjects(), [](const Row& row) { return row.subjects; },
            {.compare = utils::byText(&Row::subjects), .flex = 2}),
        widgets::textColumn<Row>(texts.deptTeachersColClasses(), [](const Row& row) { return row.classes; },
            {.compare = utils::byText(&Row::classes), .flex = 2}),
        widgets::textColumn<Row>(texts.deptTeachersColPeriods(),
            [](const Row& row) { return QString::number(row.periods); },
            {.compare = utils::byNumber([](const Row& row) { return std::optional<double>(row.periods); }),
                .numeric = true}),
        widgets::textColumn<Row>(texts.deptTeachersColHours(),
            [](const Row& row) { return oneDecimalText(row.hours()); },
            {.compare = utils::byNumber([](const Row& row) { return std::optional<double>(row.hours()); }),
                .numeric = true}),
        widgets::textColumn<Row>(texts.deptTeachersColLastRegister(),
            [](const Row& row) { return row.lastRegister.value_or(u"-"_s); },
            {.compare = utils::byDateText([](const Row& row) { return row.lastRegister.value_or(QString()); })}),
    };
}

// Sums up the rows for the overview. Three teachers with 10, 12 and 8 periods, one of them without
// a last register, give "3", "30" and "1", and the last tile is flagged because that count is
// above zero.
QList<widgets::StatTile::Fields> tiles(const QList<Row>& rows)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    int periods = 0;
    int unregistered = 0;
    for (const Row& row : rows) {
        periods += row.periods;
        unregistered += row.lastRegister ? 0 : 1;
    }
    return {
        {texts.navTeachers(), QString::number(rows.size()), u"groups"_s, {}},
        {texts.deptTeachersColPeriods(), QString::number(periods), u"event_note"_s, {}},
        {texts.deptTeachersColHours(), oneDecimalText(domain::staff::totalHours(rows)), u"schedule"_s, {}},
        {texts.deptTeachersNoRegisters(), QString::number(unregistered), u"report"_s, unregistered > 0},
    };
}

} // namespace

DepartmentTeachersPage::DepartmentTeachersPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"departmentTeachersPage"_s);
    const QDate today = QDate::currentDate();
    m_toText = widgets::isoDateText(today);
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so this is the Monday of the current
    // week: on a Wednesday it goes 1 - 3 = -2 days back, and on a Monday it is today itself.
    m_fromText = widgets::isoDateText(today.addDays(1 - today.dayOfWeek()));
    m_column = widgets::fillWithPageColumn(this, 1160);
    // render() inserts the body at index 0, above this stretch, which keeps the content at the top
    // of the page.
    m_column->addStretch(1);
    // m_loading starts true, so this first drawing shows the spinner and not the text for a person
    // without departments.
    render();
    state::watch(this, auth::activeSchoolIdProvider,
        [this](const std::optional<QString>& schoolId) { m_activeSchoolId = schoolId; });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& person) {
        // The outer optional says whether the answer is in, the inner one whether there is a
        // person. A failed lookup counts as an answer without a person, so that a waiting load can
        // go on.
        std::optional<std::optional<QString>> known;
        if (person.hasValue())
            known = person.value();
        else if (person.hasError())
            known = std::optional<QString>();
        if (!known || known == m_personId)
            return;
        // On a first sign-in the viewer's person arrives with the first download, after the page opened: the
        // departments are read again for them.
        const bool readBefore = m_schoolId.has_value();
        m_personId = known;
        // When neither holds, the first load has not run yet; it is queued below and will find the
        // person already set.
        if (m_waitingForPerson || readBefore)
            load();
    });
    // Runs from the event loop, once the constructor is done and any value the watches gave at
    // once is stored. With the page as context, the call is dropped if the page goes first.
    QTimer::singleShot(0, this, [this] { load(); });
}

DepartmentTeachersPage::~DepartmentTeachersPage() = default;

bool DepartmentTeachersPage::narrow() const
{
    // Measured on the window, not on the page, so a side panel that narrows the page does not
    // change the layout.
    return (window() ? window()->width() : width()) < 600;
}

void DepartmentTeachersPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the 600 limit, not on each step of a drag; render()
    // stores the new m_narrow.
    if (narrow() != m_narrow && m_body)
        render();
}

void DepartmentTeachersPage::load()
{
    if (!m_activeSchoolId) {
        m_loading = false;
        render();
        return;
    }
    if (!m_personId) {
        // The viewer's person is still being read: the load goes on once it is known.
        m_waitingForPerson = true;
        return;
    }
    // From here on the read works with the school stored in m_schoolId, and the coroutine gets its
    // own copies of both ids.
    m_waitingForPerson = false;
    m_schoolId = m_activeSchoolId;
    async::run(
        [self = QPointer<DepartmentTeachersPage>(this), person = *m_personId, school = *m_schoolId]() -> QCoro::Task<> {
            const DepartmentStaffRepository repository;
            auto reading = repository.headedBy(person, school);
            const QList<HeadedDepartment> departments = co_await reading;
            // The page may have been closed during the read; the QPointer is then null and nothing
            // of the page may be touched.
            if (!self)
                co_return;
            self->m_departments = departments;
            if (!self->m_departmentId && !departments.isEmpty())
                self->m_departmentId = departments.first().id;
            // The body is rebuilt first, so that the picker lists the new departments. With an
            // empty list, refresh() then finds no department, ends the loading state and renders
            // again, now with the text that says so.
            self->render();
            self->refresh();
        },
        u"department teachers: departments"_s);
}

void DepartmentTeachersPage::chooseDepartment(const QString& departmentId)
{
    // Set before the two calls because both read it: render() to mark the choice in the picker,
    // refresh() to ask for the rows.
    m_departmentId = departmentId;
    render();
    refresh();
}

void DepartmentTeachersPage::refresh()
{
    // The fields exist only while the controls are drawn; without them the last known dates stay
    // in use.
    if (m_from)
        m_fromText = m_from->text();
    if (m_to)
        m_toText = m_to->text();
    if (!m_schoolId || !m_departmentId) {
        // Nothing to read: without a department, the page says so.
        m_loading = false;
        render();
        return;
    }
    // Each read takes the next number. If read 5 starts while read 4 is still out, read 4 comes
    // back with 4 against m_generation 5 and is dropped, and the spinner stays until read 5
    // answers.
    const int generation = ++m_generation;
    m_loading = true;
    // Only the results are redrawn, with the spinner, so the date fields and their focus are left
    // alone.
    renderRows();
    async::run(
        [self = QPointer<DepartmentTeachersPage>(this), generation, department = *m_departmentId,
            from = m_fromText.trimmed(), school = *m_schoolId, to = m_toText.trimmed()]() -> QCoro::Task<> {
            const TeacherHoursRepository repository;
            auto reading = repository.forDepartment(department, from, school, to);
            const QList<Row> rows = co_await reading;
            // A later read (a date picked meanwhile) has the last word.
            if (!self || generation != self->m_generation)
                co_return;
            self->m_rows = rows;
            self->m_loading = false;
            self->renderRows();
        },
        u"department teachers: hours"_s);
}

void DepartmentTeachersPage::render()
{
    // The results area and both date fields are children of the old body, so their pointers are
    // cleared along with it. The early return below leaves them null, and for that reason
    // refresh() and renderRows() test them before use.
    widgets::retireWidget(m_body);
    m_results = nullptr;
    m_from = m_to = nullptr;
    m_narrow = narrow();
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"deptTeachersBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);
    column->addWidget(new widgets::PageHeader({&widgets::UiTexts::deptTeachersEyebrow, &widgets::UiTexts::navTeachers,
                                                  u"groups"_s, &widgets::UiTexts::deptTeachersSubtitle},
        {}, body));
    // An empty list means "no department" only once loading is over; before that it just has not
    // been read.
    if (m_departments.isEmpty() && !m_loading) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::deptTeachersNoDepartment, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"deptTeachersNoDepartment"_s);
        none->setWordWrap(true);
        column->addWidget(none);
        return;
    }
    auto* controls = new QWidget(body);
    controls->setObjectName(u"deptTeachersControls"_s);
    // Side by side while they fit; one under the other, the full width, in a narrow window.
    QLayout* wrap = nullptr;
    if (m_narrow) {
        wrap = new QVBoxLayout(controls);
        wrap->setSpacing(12);
    } else {
        wrap = new widgets::WrapLayout(controls, 12, 12);
    }
    wrap->setContentsMargins(0, 0, 0, 0);
    // With a single department there is nothing to choose, so the picker is left out.
    if (m_departments.size() > 1) {
        QList<widgets::PickerOption<QString>> options;
        for (const HeadedDepartment& department : m_departments)
            options.append({department.id, department.name, {}, {}});
        auto* picker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.deptTeachersDepartment(), options,
            [self = QPointer<DepartmentTeachersPage>(this)](const std::optional<QString>& chosen) {
                if (self && chosen)
                    self->chooseDepartment(*chosen);
            },
            m_departmentId, u"apartment"_s, controls);
        picker->setObjectName(u"deptTeachersDepartmentPicker"_s);
        wrap->addWidget(picker);
    }
    const QDate today = QDate::currentDate();
    // The first day handed to the date buttons is 1 January two years back: in 2025 that is 1
    // January 2023. The last one is today.
    const QDate first(today.year() - 2, 1, 1);
    // Builds a caption, a field and its date button, adds them to the controls and returns the
    // field, which the page keeps so that refresh() can read it. It captures by reference and so
    // must not outlive this call of render().
    const auto dateField = [&](const QString& label, const QString& text, const QString& name) {
        auto* box = new QWidget(controls);
        box->setObjectName(name);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(4);
        auto* caption = widgets::makeLabel(label, theme::TextStyle::labelLarge, box);
        widgets::setTone(caption, widgets::Tone::muted);
        boxColumn->addWidget(caption);
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        auto* field = new QLineEdit(text, box);
        field->setObjectName(name + u"Field"_s);
        field->setAccessibleName(label);
        line->addWidget(field, 1);
        line->addWidget(new widgets::DatePickerButton(
            field,
            [self = QPointer<DepartmentTeachersPage>(this)] {
                if (self)
                    self->refresh();
            },
            first, today, box));
        boxColumn->addLayout(line);
        if (!m_narrow)
            box->setFixedWidth(200);
        wrap->addWidget(box);
        return field;
    };
    m_from = dateField(texts.deptTeachersFrom(), m_fromText, u"deptTeachersFrom"_s);
    m_to = dateField(texts.deptTeachersTo(), m_toText, u"deptTeachersTo"_s);
    column->addWidget(controls);
    m_results = new QWidget(body);
    m_results->setObjectName(u"deptTeachersResults"_s);
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(16);
    column->addWidget(m_results);
    renderRows();
}

void DepartmentTeachersPage::renderRows()
{
    if (!m_results)
        return;
    // The cast holds because render() gives m_results a QVBoxLayout and nothing else replaces it.
    auto* column = static_cast<QVBoxLayout*>(m_results->layout());
    // takeAt() hands over the layout item but not its widget, so the item is deleted here and the
    // widget is retired separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* gone = item->widget())
            widgets::retireWidget(gone);
        delete item;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    // During a read m_rows still holds the previous rows; their totals are hidden so that they do
    // not stand beside the spinner.
    if (!m_rows.isEmpty() && !m_loading) {
        auto* strip = new widgets::OverviewStrip(texts.deptTeachersOverview(), tiles(m_rows), m_results);
        strip->setObjectName(u"deptTeachersOverview"_s);
        column->addWidget(strip);
    }
    if (m_loading) {
        column->addWidget(
            new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_results), 0, Qt::AlignCenter);
        return;
    }
    widgets::PaginatedTable<Row>::Fields fields;
    fields.rows = m_rows;
    fields.columns = columns();
    fields.pageSize = 25;
    fields.emptyPlaceholder = [] {
        auto* empty = widgets::makeLabel(&widgets::UiTexts::deptTeachersEmpty, theme::TextStyle::bodyMedium);
        empty->setObjectName(u"deptTeachersEmpty"_s);
        empty->setWordWrap(true);
        widgets::setTone(empty, widgets::Tone::muted);
        return static_cast<QWidget*>(empty);
    };
    fields.onTap = [self = QPointer<DepartmentTeachersPage>(this)](const Row& row) {
        if (!self)
            return;
        // The row is copied into the task, because m_rows may be replaced while the sheet is open.
        async::run(
            [self, row]() -> QCoro::Task<> {
                auto showing = showDepartmentTeacherSheet(self, row);
                co_await showing;
            },
            u"department teachers: sheet"_s);
    };
    if (m_schoolId) {
        // A failure to build the print settings is caught here so that the table itself is still
        // shown.
        try {
            fields.printSpec
                = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.printDocDeptTeachers());
        } catch (const std::exception& error) {
            // Without the school's print settings (no session yet) the table is not offered for printing.
            qWarning("department teachers: %s", error.what());
        }
    }
    auto* table = new widgets::PaginatedTable<Row>(std::move(fields), m_results);
    table->setObjectName(u"deptTeachersTable"_s);
    column->addWidget(table);
}

} // namespace quillora::staff

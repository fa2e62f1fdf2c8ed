/*
 * Collects a report in two steps, first the pupil and then the details, and writes it as a case.
 * One body widget is swapped between the steps, depending on whether m_picked is set, and the
 * entered values live in members so that they survive each rebuild. Search, date choice and
 * sending run as coroutines that hold the form through a QPointer, because the sheet can close
 * while they wait. The sheet's busy flag serves twice: it blocks "Report" until a pupil is picked,
 * and again during the write.
 */
#include "features/discipline/presentation/report_sheet.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/discipline/presentation/discipline_providers.h"
#include "features/discipline/presentation/discipline_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

namespace {

// The text is both value and label, because categories are stored as they are shown.
QList<widgets::PickerOption<QString>> reportCategoryOptions()
{
    QList<widgets::PickerOption<QString>> options;
    for (const QString& category : reportCategories())
        options.append({category, category, {}, {}});
    return options;
}

// The code is the value that setSeverity() receives; the label is only for display.
QList<widgets::PickerOption<QString>> reportSeverityOptions()
{
    QList<widgets::PickerOption<QString>> options;
    for (const QString& code : severityCodes())
        options.append({code, severityLabel(code), {}, {}});
    return options;
}

QPushButton* reportChangeButton(QWidget* parent, const QString& name)
{
    auto* change = widgets::makeButton(&widgets::UiTexts::disciplineChange, widgets::ButtonVariant::text, parent);
    change->setObjectName(name);
    return change;
}

} // namespace

// The first category is preselected, so reportCategories() must not be empty: first() requires an
// element.
ReportForm::ReportForm(QString schoolId, QString userId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_userId(std::move(userId))
    , m_category(reportCategories().first())
{
    setObjectName(u"disciplineReportForm"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // No pupil is picked yet, so this draws the search step straight away; the queued dropPick()
    // below draws it again and sets the busy flag.
    render();
    // Once the form sits in its sheet: "Report" waits for a pupil.
    QTimer::singleShot(0, this, [this] { dropPick(); });
}

void ReportForm::setBusy(bool busy)
{
    // Does nothing when no busy flag is found around the form.
    if (widgets::FormBusy* flag = widgets::formBusyOf(this))
        flag->setBusy(busy);
}

void ReportForm::render()
{
    // Typing, a click on a hit and "change" all get here from a widget inside the old body, so it
    // is retired and not deleted on the spot.
    widgets::retireWidget(m_body);
    m_body = m_picked ? makeDetails() : makeSearch();
    m_column->addWidget(m_body);
}

QWidget* ReportForm::makeSearch()
{
    auto* box = new QWidget(this);
    box->setObjectName(u"disciplineSearch"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(widgets::makeLabel(&widgets::UiTexts::disciplineFindStudent, theme::TextStyle::labelLarge, box));
    auto* field = new QLineEdit(box);
    field->setObjectName(u"disciplineFindStudent"_s);
    field->setPlaceholderText(widgets::uiTexts().disciplineFindStudentHint());
    field->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    field->setText(m_query);
    // textEdited fires for the user's typing only, not for the setText() above. With textChanged
    // and an earlier connection, refilling the field after a rebuild would start a new search.
    connect(field, &QLineEdit::textEdited, this, &ReportForm::search);
    column->addWidget(field);
    for (const StudentPick& pupil : m_results) {
        auto* row = widgets::makeButton(pupil.name, widgets::ButtonVariant::text, box);
        row->setObjectName(u"disciplineSearchResult"_s);
        row->setProperty("studentId", pupil.id);
        row->setStyleSheet(u"text-align: left;"_s);
        // The pupil is captured by value, since m_results can be replaced before the click.
        connect(row, &QPushButton::clicked, this, [this, pupil] { pick(pupil); });
        column->addWidget(row);
    }
    // Each search result rebuilds the step and with it the field being typed in, so focus must
    // return for typing to go on. It is queued because the field is not yet in the form's column,
    // and it lapses if the field is destroyed first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    return box;
}

// A pupil must be picked, as m_picked is dereferenced here; render() makes sure of it.
QWidget* ReportForm::makeDetails()
{
    auto* box = new QWidget(this);
    box->setObjectName(u"disciplineReportDetails"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* who = new QHBoxLayout;
    who->addWidget(new widgets::IconView(u"person"_s, 20, theme::ColorRole::onSurfaceVariant, box));
    auto* name = widgets::makeLabel(m_picked->name, theme::TextStyle::titleSmall, box);
    name->setObjectName(u"disciplinePickedStudent"_s);
    who->addWidget(name, 1);
    auto* changePupil = reportChangeButton(box, u"disciplineChangeStudent"_s);
    connect(changePupil, &QPushButton::clicked, this, &ReportForm::dropPick);
    who->addWidget(changePupil);
    column->addLayout(who);

    auto* category = new widgets::PickerField<QString>(
        &widgets::UiTexts::disciplineCategoryLabel, [this](const QString& value) { setCategory(value); },
        reportCategoryOptions(), m_category, {}, box);
    category->setObjectName(u"disciplineCategory"_s);
    column->addWidget(category);
    auto* severity = new widgets::PickerField<QString>(
        &widgets::UiTexts::disciplineSeverityLabel, [this](const QString& value) { setSeverity(value); },
        reportSeverityOptions(), m_severity, {}, box);
    severity->setObjectName(u"disciplineSeverity"_s);
    column->addWidget(severity);

    auto* when = new QHBoxLayout;
    auto* date = widgets::makeLabel(incidentDateLine(widgets::isoDateText(m_date)), theme::TextStyle::bodyMedium, box);
    date->setObjectName(u"disciplineDate"_s);
    when->addWidget(date, 1);
    auto* changeDate = reportChangeButton(box, u"disciplineChangeDate"_s);
    connect(changeDate, &QPushButton::clicked, this, [this] {
        // The form and the current date go in as parameters, which the coroutine keeps in its
        // frame while the date picker is open.
        async::run(
            [](QPointer<ReportForm> self, QDate current) -> QCoro::Task<> {
                const widgets::DateRange range {QDate(2020, 1, 1), QDate(2100, 1, 1)};
                auto picking = widgets::pickDate(self, current, range, false);
                const std::optional<QDate> chosen = co_await std::move(picking);
                // Closing the picker without a choice keeps the old date.
                if (self && chosen)
                    self->setDate(*chosen);
            }(QPointer<ReportForm>(this), m_date),
            u"discipline date"_s);
    });
    when->addWidget(changeDate);
    column->addLayout(when);

    column->addWidget(widgets::makeLabel(&widgets::UiTexts::disciplineWhatHappened, theme::TextStyle::labelLarge, box));
    auto* what = new QPlainTextEdit(box);
    what->setObjectName(u"disciplineWhatHappened"_s);
    what->setPlainText(m_description);
    // The box is two to three lines high plus 16 pixels: a line spacing of 18 gives 52 to 70.
    const int line = what->fontMetrics().lineSpacing();
    what->setMinimumHeight(2 * line + 16);
    what->setMaximumHeight(3 * line + 16);
    // Keeps the typed text in a member, so that the rebuild after a new date or pupil can put it
    // back. Connected after setPlainText(), so the first filling does not come back through it.
    connect(what, &QPlainTextEdit::textChanged, this, [this, what] { m_description = what->toPlainText(); });
    column->addWidget(what);
    return box;
}

void ReportForm::search(const QString& text)
{
    m_query = text;
    // The number is raised for empty text too, which makes a search still under way out of date.
    // Example: "a" takes 1 and "ab" takes 2; when the hits for "a" arrive, 1 no longer equals
    // m_searches and they are dropped.
    const int ticket = ++m_searches;
    if (text.trimmed().isEmpty()) {
        m_results.clear();
        render();
        return;
    }
    async::run(
        [](QPointer<ReportForm> self, QString schoolId, QString query, int ticket) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(disciplinaryRepositoryProvider);
            auto searching = repository->searchStudents(schoolId, query);
            QList<StudentPick> found = co_await std::move(searching);
            // A picked pupil also stops late hits, since a render would rebuild the details under
            // the user's hands.
            if (!self || ticket != self->m_searches || self->m_picked)
                co_return;
            self->m_results = std::move(found);
            self->render();
        }(QPointer<ReportForm>(this), m_schoolId, text, ticket),
        u"discipline search"_s);
}

// The query and hits are kept, so dropPick() leads back to the same list.
void ReportForm::pick(const StudentPick& pupil)
{
    m_picked = pupil;
    setBusy(false);
    render();
}

// Only the pupil is forgotten; category, severity, date and description stay for the next one.
void ReportForm::dropPick()
{
    m_picked.reset();
    setBusy(true);
    render();
}

void ReportForm::setDate(QDate date)
{
    m_date = date;
    // The date is shown only in the details step, whose label is plain text and needs a rebuild;
    // in the search step the value just waits.
    if (m_picked)
        render();
}

void ReportForm::submit()
{
    // A description of spaces alone counts as empty, and the trimmed text is what gets stored.
    const QString description = m_description.trimmed();
    if (!m_picked || description.isEmpty())
        return;
    // Set before the write starts, to hold off a second "Report" while the first is under way.
    setBusy(true);
    // A copy of the values as they are now, so later edits do not reach the report being sent. The
    // reporter is still unset and is filled in after the lookup below.
    DisciplineRepository::Report report {m_schoolId, m_picked->id, m_picked->subClassId, m_category, description,
        m_severity, std::nullopt, widgets::isoDateText(m_date)};
    async::run(
        [](QPointer<ReportForm> self, QString userId, DisciplineRepository::Report report) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(disciplinaryRepositoryProvider);
            std::exception_ptr failure;
            // A failed lookup of the reporter lands in the same handler as a failed write, and
            // then no report is sent.
            try {
                auto looking = repository->personIdForAuth(userId);
                report.reportedBy = co_await std::move(looking);
                auto reporting = repository->report(report);
                co_await std::move(reporting);
            } catch (...) {
                failure = std::current_exception();
            }
            // The form was closed during the wait; there is no busy flag to clear and no sheet to
            // finish.
            if (!self)
                co_return;
            if (failure) {
                // The form stays as it was, ready to send again.
                self->setBusy(false);
                widgets::showErrorMessage(self, errors::FriendlyError::from(failure, widgets::uiTexts()).oneLine());
                co_return;
            }
            // The sheet is closed only on success, so a failed report does not lose what was
            // typed.
            if (widgets::AppSheet* sheet = widgets::AppSheet::of(self))
                sheet->finish({});
        }(QPointer<ReportForm>(this), m_userId, std::move(report)),
        u"discipline report"_s);
}

// The ids are taken by value, because the coroutine outlives the caller's expression and needs
// them in its own frame.
QCoro::Task<> openReportSheet(QWidget* context, QString schoolId, QString userId)
{
    // The two callbacks are named locals, so they stay alive in this frame until the sheet has
    // closed. The form is made without a parent here and handed to the sheet.
    const std::function<ReportForm*(widgets::AppSheet&)> content
        = [schoolId, userId](widgets::AppSheet&) { return new ReportForm(schoolId, userId); };
    const std::function<void(ReportForm&)> submit = [](ReportForm& form) { form.submit(); };
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto showing = widgets::showFormSheet<ReportForm>(
        context, texts.disciplineReportDialogTitle(), texts.disciplineReportButton(), content, submit);
    co_await std::move(showing);
}

} // namespace quillora::discipline

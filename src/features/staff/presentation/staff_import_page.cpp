/*
 * Turns a chosen spreadsheet into staff records of one school, with a preview between reading and
 * writing. pick gets the table, showFile reads it against m_context into rows with or without a
 * problem, and importReady writes the rows that the session hands out and reports the result.
 * m_context is filled from two sides: the watch on the user's roles sets what they may give and
 * whether they set pay, and load sets the department and subject ids. m_session holds the file
 * name, rows, message and busy state; render draws it, so it is called after the session has
 * changed.
 */
#include "features/staff/presentation/staff_import_page.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/import_page_frame.h"
#include "core/widgets/import_preview.h"
#include "core/widgets/import_session.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "data/spreadsheet/import_file_choice.h"
#include "features/auth/domain/staff_permissions.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_providers.h"
#include "l10n/more_messages.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

const QString kContext = u"staff import"_s;

// The names of the roles that set pay, in the page's language.
QString staffPayRoleNames(const widgets::UiTexts& texts)
{
    QStringList names;
    for (const QString& role : domain::staff::payRoles())
        names << staffRoleLabel(texts, role);
    return names.join(u", "_s);
}

// The text for a row's status cell. No text means the row is ready, and the status column then
// shows its ready word instead.
std::optional<QString> problemText(StaffImportProblem problem)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (problem) {
    case StaffImportProblem::none:
        return std::nullopt;
    case StaffImportProblem::missingName:
        return texts.staffImportErrorMissingName();
    case StaffImportProblem::unknownRole:
        return texts.staffImportErrorUnknownRole();
    case StaffImportProblem::roleNotAllowed:
        return texts.staffImportErrorRoleNotAllowed();
    case StaffImportProblem::unknownDepartment:
        return texts.staffImportErrorUnknownDepartment();
    case StaffImportProblem::subjectRequired:
        return texts.staffImportErrorSubjectRequired();
    case StaffImportProblem::unknownSubject:
        return texts.staffImportErrorUnknownSubject();
    case StaffImportProblem::unreadableSalary:
        return texts.staffImportErrorSalary();
    case StaffImportProblem::salaryNotAllowed:
        return l10n::staffImportSalaryNotAllowed(texts, staffPayRoleNames(texts));
    }
    // Reached only by a value outside the listed cases. The switch has no default, so a compiler
    // that checks enum switches can point out a new problem that has no text yet.
    return std::nullopt;
}

// Turns an empty cell into no value, so that the record is given no job title, phone or e-mail
// rather than an empty one.
std::optional<QString> orNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QList<widgets::TableColumn<StaffImportRow>> importColumns()
{
    using Row = StaffImportRow;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const widgets::TableColumn<Row> statusColumn = widgets::importStatusColumn<Row>(
        texts.staffImportTableStatus(), 150, [](const Row& row) { return problemText(row.problem); },
        texts.staffImportStatusReady());
    return {
        widgets::textColumn<Row>(
            texts.staffImportTableName(), [](const Row& row) { return row.name; }, {.flex = 3, .primary = true}),
        // The role by its name; one that is no importable role as it was written.
        widgets::textColumn<Row>(texts.staffImportColRole(),
            [](const Row& row) {
                // A known role is shown by its label, while any other keeps the text of the file,
                // so that the user can find the cell that the status column complains about.
                return importableStaffRoles().contains(row.effectiveRole())
                    ? staffRoleLabel(widgets::uiTexts(), row.effectiveRole())
                    : row.role;
            },
            {.flex = 2}),
        widgets::textColumn<Row>(
            texts.staffImportTableDept(), [](const Row& row) { return row.department; }, {.flex = 2}),
        statusColumn,
    };
}

// The importable roles that the user's roles may give, by the server's rule for role rows.
QStringList allowedRoles(const QStringList& userRoles)
{
    // Walks the importable roles rather than the writable ones, so the result keeps their order,
    // which is also the order in which the how-to text names them.
    const QStringList writable = domain::staff::roleRowsWritableBy(userRoles);
    QStringList allowed;
    for (const QString& role : importableStaffRoles()) {
        if (writable.contains(role))
            allowed << role;
    }
    return allowed;
}

} // namespace

StaffImportPage::StaffImportPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"staffImportPage"_s);
    m_frame = widgets::ImportPageFrame::fill(
        this, [this] { async::run(pick(), kContext); }, [this] { async::run(importReady(), kContext); },
        [this] { downloadTemplate(); });
    // The roles arrive with the membership: what the user may give and whether they set pay follow them.
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        // Both values feed the reading of a file as well as the page's texts: maySetPay decides
        // whether the expected columns and the template have a salary, hence applyTexts right
        // after.
        m_context.allowedRoles = allowedRoles(roles);
        m_context.maySetPay = auth::canSeeStaffPay(roles);
        applyTexts();
    });
    render();
    // Runs from the event loop, once the constructor and its caller have returned. With the page
    // as the timer's context, nothing runs if the page is deleted first.
    QTimer::singleShot(0, this, [this] { async::run(load(), kContext); });
}

StaffImportPage::~StaffImportPage() = default;

// Fills the lookup tables that turn the department and subject names of a file into ids. Between
// the two waits it uses only its own copies, so one check of the page after both is enough. If the
// repository is not ready it ends early and m_loaded stays false.
QCoro::Task<> StaffImportPage::load()
{
    const QPointer<StaffImportPage> self(this);
    const auto repository = state::scopeFor(this).read(staffRepositoryProvider);
    if (!repository->isReady())
        co_return;
    const QString schoolId = m_schoolId;
    const QList<DepartmentChoice> departments = co_await repository->departments(schoolId);
    const QList<SubjectChoice> subjects = co_await repository->allSubjects(schoolId);
    if (!self)
        co_return;
    // Keys are trimmed and in lower case: a department stored as " Science " is found under
    // "science". Lookups must shape their text the same way, as importReady does with toLower.
    m_context.departmentIdByKey.clear();
    for (const DepartmentChoice& department : departments)
        m_context.departmentIdByKey.insert(department.name.trimmed().toLower(), department.id);
    m_context.subjectIdByKey.clear();
    for (const SubjectChoice& subject : subjects)
        m_context.subjectIdByKey.insert(subject.name.trimmed().toLower(), subject.id);
    m_loaded = true;
}

QCoro::Task<> StaffImportPage::pick()
{
    // A running import works through the session's rows by index, so no other file may replace
    // them until it is done.
    if (m_session.isBusy())
        co_return;
    const QPointer<StaffImportPage> self(this);
    const std::optional<spreadsheet::ChosenTable> chosen = co_await spreadsheet::chooseImportTable();
    // Without a choice nothing is touched, and the preview of an earlier file stays.
    if (self && chosen)
        showFile(*chosen);
}

// Puts a chosen file into the session. A file that could not be opened is refused with its reason;
// one that was read but has no data rows or no name column still goes through read, with a message
// to explain the missing preview.
void StaffImportPage::showFile(const spreadsheet::ChosenTable& chosen)
{
    if (chosen.failure) {
        m_session.refuse(widgets::importFileFailureText(*chosen.failure));
        render();
        return;
    }
    StaffImportRead read = readStaffImport(chosen.table, m_context);
    std::optional<QString> message;
    switch (read.outcome) {
    case StaffImportRead::Outcome::rows:
        break;
    case StaffImportRead::Outcome::noDataRows:
        message = widgets::uiTexts().staffImportNoDataRows();
        break;
    case StaffImportRead::Outcome::noNameColumn:
        message = widgets::uiTexts().staffImportNoNameColumn();
        break;
    }
    m_session.read(chosen.fileName, std::move(read.rows), std::move(message));
    render();
}

QCoro::Task<> StaffImportPage::importReady()
{
    if (!local::powerSyncReady)
        co_return;
    // start gives the indexes of the rows to write in this run; with none there is nothing to do,
    // and the page is not drawn again.
    const QList<int> pending = m_session.start();
    if (pending.isEmpty())
        co_return;
    const QPointer<StaffImportPage> self(this);
    render();
    const auto repository = state::scopeFor(this).read(staffRepositoryProvider);
    // Copies for the whole run: a change of roles or lists during the waits does not alter how
    // later rows are written, and the writing needs nothing from the page itself.
    const StaffImportContext context = m_context;
    const QString schoolId = m_schoolId;
    // The person is kept as soon as it is written, so that a failure in its subjects does not write it twice.
    const auto write = [repository, context, schoolId, self](int index, StaffImportRow& row) -> QCoro::Task<> {
        // A row that got its person in an earlier run skips straight to its subjects.
        if (!row.personId) {
            const std::optional<QString> departmentId = row.department.isEmpty()
                ? std::nullopt
                : std::optional(context.departmentIdByKey.value(row.department.toLower()));
            const std::optional<double> salary
                = context.maySetPay ? staffImportSalary(row.salary) : std::optional<double>();
            // The task is named before it is awaited, like the others here, because GCC 12
            // destroys a temporary of a co_await expression twice.
            QCoro::Task<QString> add = repository->addStaffRecord(schoolId, row.name, row.effectiveRole(),
                orNone(row.jobTitle), orNone(row.phone), orNone(row.email), departmentId, salary);
            row.personId = co_await std::move(add);
            // The session's row must know the person too, since the next press of Import takes its
            // rows from m_session.
            if (self)
                self->m_session.row(index).personId = row.personId;
        }
        const QSet<QString> subjectIds = staffSubjectIds(row.subjects, context.subjectIdByKey);
        if (!subjectIds.isEmpty()) {
            QCoro::Task<> subjects = repository->setSubjects(*row.personId, schoolId, subjectIds);
            co_await std::move(subjects);
        }
    };
    const auto written = [self](int index) {
        if (self)
            self->m_session.row(index).imported = true;
    };
    // write is a coroutine lambda and reads its captures from the lambda object, so that object
    // must outlive the tasks it starts. As a local of this coroutine it lives until the await
    // below is over.
    QCoro::Task<widgets::ImportRun> writing
        = widgets::writeImportRows<StaffImportRow>(m_session.rows(), pending, write, written);
    const widgets::ImportRun run = co_await std::move(writing);
    if (!self)
        co_return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const std::optional<QString> failure
        = run.failure ? std::optional(errors::FriendlyError::from(run.failure, texts).oneLine()) : std::nullopt;
    // Hands over the count and the failure, if there was one, with a text for each ending. The
    // render that follows shows the message and the marks set on the rows during the run.
    m_session.finish(
        run.written, failure,
        [](int count, const QString& failure) { return widgets::uiTexts().staffImportPartialFailure(count, failure); },
        [](int count) { return widgets::uiTexts().staffImportSuccess(count); });
    render();
}

void StaffImportPage::downloadTemplate()
{
    widgets::saveImportTemplate(this, u"staff_import_template.csv"_s, staffImportTemplate(m_context.maySetPay),
        widgets::uiTexts().staffImportTemplateDownloaded());
}

void StaffImportPage::applyTexts()
{
    // The column list follows the same maySetPay as the template, so both name a salary or neither
    // does. The allowed roles are joined as their stored values, not as labels.
    const widgets::UiTexts& texts = widgets::uiTexts();
    QStringList columns {texts.staffImportColFullName(), texts.staffImportColRole(), texts.staffImportColJobTitle(),
        texts.staffImportColPhone(), texts.staffImportColEmail()};
    if (m_context.maySetPay)
        columns << texts.staffImportColSalary();
    columns << texts.staffImportColDepartment() << texts.staffImportColSubjects();
    m_frame->setTexts({texts.staffImportTitle(), texts.staffImportHowToTitle(),
        texts.staffImportHowToBody(m_context.allowedRoles.join(u", "_s)), columns, {},
        texts.staffImportDownloadTemplate(), texts.staffImportChooseFile()});
}

void StaffImportPage::render()
{
    m_frame->setState(m_session.fileName(), m_session.isBusy(), m_session.message());
    // The columns are made anew on each call, which is how the headings and status words follow a
    // change of language.
    widgets::showImportPreview<StaffImportRow>(
        m_frame, m_table, m_session.rows(), importColumns(),
        [](const StaffImportRow& row) { return row.problem != StaffImportProblem::none; },
        [](qlonglong ready, qlonglong problems) { return widgets::uiTexts().staffImportReadySummary(ready, problems); },
        bool(local::powerSyncReady));
}

void StaffImportPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_frame) {
        applyTexts();
        render();
    }
    QWidget::changeEvent(event);
}

} // namespace quillora::staff

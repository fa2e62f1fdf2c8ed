/*
 * Turns a spreadsheet chosen by the user into pupils of one school. The class names and the date
 * order are loaded from the repository once the event loop runs, and a chosen file is then read
 * against both. The rows go into the session, which the preview and the status message are drawn
 * from, so a change to the session is followed by render(). Importing writes the session's pending
 * rows through the repository and marks them as they succeed. The page can be destroyed while a
 * coroutine waits, so each one checks a QPointer before touching members again.
 */
#include "features/students/presentation/student_import_page.h"

#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/widgets/import_page_frame.h"
#include "core/widgets/import_preview.h"
#include "core/widgets/import_session.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "data/spreadsheet/import_file_choice.h"
#include "features/students/presentation/student_providers.h"
#include "l10n/more_messages.h"

#include <QDate>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

const QString kContext = u"student import"_s;

// No text means the row has no problem. The date order only affects the wording for an unreadable
// date, so that the message names the order the page reads dates in.
std::optional<QString> problemText(StudentImportProblem problem, domain::people::DateOrder order)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (problem) {
    case StudentImportProblem::none:
        return std::nullopt;
    case StudentImportProblem::missingName:
        return texts.studentImportErrorMissingName();
    case StudentImportProblem::unknownGender:
        return texts.studentImportErrorGender();
    case StudentImportProblem::unreadableDate:
        return order == domain::people::DateOrder::dayFirst ? texts.studentImportErrorDateDayFirst()
                                                            : texts.studentImportErrorDateMonthFirst();
    case StudentImportProblem::futureDate:
        return l10n::studentImportDateInFuture(texts);
    case StudentImportProblem::unknownClass:
        return texts.studentImportErrorUnknownClass();
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new problem is left out above.
    return std::nullopt;
}

// The gender a row was read with, as a word of the page's language; empty for none.
QString studentImportGenderText(const StudentImportRow& row)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Only the codes F and M have a word; anything else gives an empty cell.
    if (row.gender == u"F")
        return texts.profileSexFemale();
    return row.gender == u"M" ? texts.profileSexMale() : QString();
}

// The date of birth a row was read as, with the month in words ("5 Apr 2012"); empty for none.
QString studentImportBirthDateText(const StudentImportRow& row)
{
    // The row holds ISO text, so 2011-11-03 shows as 3 Nov 2011 in English. Empty or unreadable
    // text gives an invalid QDate and so an empty cell.
    const QDate day = QDate::fromString(row.dateOfBirth, Qt::ISODate);
    return day.isValid() ? QLocale(widgets::uiTexts().localeName()).toString(day, u"d MMM yyyy"_s) : QString();
}

// Keeps an empty cell from reaching addStudent as an empty string: the optional fields get no
// value instead.
std::optional<QString> orNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Built anew for each render, so the headers follow the current language. The status column
// captures the order by value because its function is called after this one has returned.
QList<widgets::TableColumn<StudentImportRow>> columns(domain::people::DateOrder order)
{
    using Row = StudentImportRow;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const widgets::TableColumn<Row> statusColumn = widgets::importStatusColumn<Row>(
        texts.studentImportColStatus(), 140, [order](const Row& row) { return problemText(row.problem, order); },
        texts.studentImportStatusReady());
    return {
        widgets::textColumn<Row>(
            texts.studentImportColFirst(), [](const Row& row) { return row.firstName; }, {.flex = 2, .primary = true}),
        widgets::textColumn<Row>(
            texts.studentImportColLast(), [](const Row& row) { return row.lastName; }, {.flex = 2}),
        // Gender and date of birth as the file was read, so that "5/4/12" can be checked before Import.
        widgets::textColumn<Row>(texts.studentImportHeaderGender(), &studentImportGenderText, {.flex = 1}),
        widgets::textColumn<Row>(texts.studentImportHeaderDateOfBirth(), &studentImportBirthDateText, {.flex = 2}),
        widgets::textColumn<Row>(
            texts.studentImportColClass(), [](const Row& row) { return row.className; }, {.flex = 2}),
        statusColumn,
    };
}

} // namespace

StudentImportPage::StudentImportPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"studentImportPage"_s);
    m_frame = widgets::ImportPageFrame::fill(
        this, [this] { async::run(pick(), kContext); }, [this] { async::run(importReady(), kContext); },
        [this] { downloadTemplate(); });
    applyTexts();
    render();
    // Waits for the event loop, so the scope lookup in loadClasses runs after construction. With
    // the page as context, the timer does not fire if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { async::run(loadClasses(), kContext); });
}

StudentImportPage::~StudentImportPage() = default;

QCoro::Task<> StudentImportPage::loadClasses()
{
    if (!local::powerSyncReady)
        co_return;
    // Becomes null when the page is destroyed, so it is checked after each co_await. The
    // repository and the school id are locals for the same reason: they stay valid without the
    // page.
    const QPointer<StudentImportPage> self(this);
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    const QString schoolId = m_schoolId;
    const QList<std::pair<QString, QString>> classes = co_await repository->subClasses(schoolId);
    if (!self)
        co_return;
    QHash<QString, QString> ids;
    // Classes are keyed by studentClassKey, and importReady must look them up through the same
    // function. If two names give the same key, the later class replaces the earlier one.
    for (const auto& [id, name] : classes)
        ids.insert(studentClassKey(name), id);
    m_classIds = std::move(ids);
    // Dates of birth are read in the order the school writes them.
    QCoro::Task<domain::people::DateOrder> reading = repository->dateOrder(schoolId);
    const domain::people::DateOrder order = co_await std::move(reading);
    if (!self)
        co_return;
    m_dateOrder = order;
    m_classesLoaded = true;
}

QCoro::Task<> StudentImportPage::pick()
{
    // A running import refers to its rows by index, and showing another file would replace those
    // rows.
    if (m_session.isBusy())
        co_return;
    const QPointer<StudentImportPage> self(this);
    const std::optional<spreadsheet::ChosenTable> chosen = co_await spreadsheet::chooseImportTable();
    // Without a chosen table the session is left alone, so the earlier preview stays.
    if (self && chosen)
        showFile(*chosen);
}

void StudentImportPage::showFile(const spreadsheet::ChosenTable& chosen)
{
    if (chosen.failure) {
        m_session.refuse(widgets::importFileFailureText(*chosen.failure));
        render();
        return;
    }
    QSet<QString> classKeys;
    for (auto it = m_classIds.cbegin(); it != m_classIds.cend(); ++it)
        classKeys.insert(it.key());
    // Today's date comes from the application's clock, not straight from the system.
    StudentImportRead read = readStudentImport(chosen.table, classKeys, m_dateOrder, async::clock().now().date());
    std::optional<QString> message;
    switch (read.outcome) {
    case StudentImportRead::Outcome::rows:
        break;
    case StudentImportRead::Outcome::noDataRows:
        message = widgets::uiTexts().studentImportNoDataRows();
        break;
    case StudentImportRead::Outcome::noNameColumn:
        message = widgets::uiTexts().studentImportNoNameColumn();
        break;
    }
    // The message stays empty when rows were read; the other two outcomes explain why there is
    // nothing to import.
    m_session.read(chosen.fileName, std::move(read.rows), std::move(message));
    render();
}

QCoro::Task<> StudentImportPage::importReady()
{
    if (!local::powerSyncReady)
        co_return;
    // Holds the indices of the rows to write; with none there is nothing to redraw either.
    const QList<int> pending = m_session.start();
    if (pending.isEmpty())
        co_return;
    const QPointer<StudentImportPage> self(this);
    // Drawn before the first wait, so the frame shows the busy state while rows are written.
    render();
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    const QHash<QString, QString> classIds = m_classIds;
    const QString schoolId = m_schoolId;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
    // that object must outlive the tasks it returns. The captures are copies and do not need the
    // page.
    const auto add = [repository, classIds, schoolId](int, StudentImportRow& row) -> QCoro::Task<> {
        // A row without a class name is added with no class id, not with an empty one.
        const std::optional<QString> classId
            = row.className.isEmpty() ? std::nullopt : std::optional(classIds.value(studentClassKey(row.className)));
        QCoro::Task<QString> added
            = repository->addStudent(schoolId, row.firstName, row.lastName, row.gender, orNone(row.dateOfBirth),
                classId, orNone(row.guardianName), orNone(row.guardianPhone), orNone(row.guardianEmail));
        co_await std::move(added);
    };
    // Marks the row in the session as soon as it is written, so a later failure does not lose
    // track of the pupils already added.
    const auto written = [self](int index) {
        if (self)
            self->m_session.row(index).imported = true;
    };
    QCoro::Task<widgets::ImportRun> writing
        = widgets::writeImportRows<StudentImportRow>(m_session.rows(), pending, add, written);
    const widgets::ImportRun run = co_await std::move(writing);
    if (!self)
        co_return;
    // Fetched after the wait, since the language may have changed during the import.
    const widgets::UiTexts& texts = widgets::uiTexts();
    const std::optional<QString> failure
        = run.failure ? std::optional(errors::FriendlyError::from(run.failure, texts).oneLine()) : std::nullopt;
    // With 12 rows written and a failure, the first function words the result from 12 and the
    // error line; the second needs only the count.
    m_session.finish(
        run.written, failure,
        [](int count, const QString& failure) {
            return widgets::uiTexts().studentImportPartialFailure(count, failure);
        },
        [](int count) { return widgets::uiTexts().studentImportImportedCount(count); });
    render();
}

void StudentImportPage::downloadTemplate()
{
    widgets::saveImportTemplate(this, u"students_import_template.csv"_s, studentImportTemplate(),
        widgets::uiTexts().studentImportTemplateDownloaded());
}

void StudentImportPage::applyTexts()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The guardian columns are listed here although the preview leaves them out; their values
    // still reach addStudent.
    m_frame->setTexts({texts.studentImportTitle(), texts.studentImportHowToTitle(),
        texts.studentImportHowToBody() + u' ' + l10n::importTitleRowAllowed(texts),
        {texts.studentImportHeaderFirstName(), texts.studentImportHeaderLastName(), texts.studentImportHeaderGender(),
            texts.studentImportHeaderDateOfBirth(), texts.studentImportHeaderGuardianName(),
            texts.studentImportHeaderGuardianPhone(), texts.studentImportHeaderGuardianEmail(),
            texts.studentImportHeaderClass()},
        texts.studentImportRequiredNote(), texts.studentImportDownloadTemplate(), texts.studentImportChooseFile()});
}

// Redraws the frame and the preview from the session. The last argument is the same readiness that
// importReady requires before it writes.
void StudentImportPage::render()
{
    m_frame->setState(m_session.fileName(), m_session.isBusy(), m_session.message());
    widgets::showImportPreview<StudentImportRow>(
        m_frame, m_table, m_session.rows(), columns(m_dateOrder),
        [](const StudentImportRow& row) { return row.problem != StudentImportProblem::none; },
        [](qlonglong ready, qlonglong problems) { return widgets::uiTexts().studentImportRowSummary(ready, problems); },
        bool(local::powerSyncReady));
}

void StudentImportPage::changeEvent(QEvent* event)
{
    // The headers and the words in the cells were made in the old language, so both the frame's
    // texts and the preview are built again.
    if (event->type() == QEvent::LanguageChange && m_frame) {
        applyTexts();
        render();
    }
    QWidget::changeEvent(event);
}

} // namespace quillora::students

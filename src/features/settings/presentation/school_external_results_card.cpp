/*
 * Lists a school's external exam results and records new ones. The list follows the watched
 * provider and is rebuilt from each value. Adding is a separate coroutine: it loads the students,
 * asks for the details in a sheet and writes through the repository. It never touches the list, so
 * a new result appears when the provider delivers it.
 */
#include "features/settings/presentation/school_external_results_card.h"

#include "core/async/run.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"
#include "features/settings/presentation/live_list_body.h"
#include "features/settings/presentation/sheet_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

// What the sheet has collected so far. The field callbacks write into it while the sheet is open,
// and add() reads it after the sheet has closed, hence the shared ownership there. The exam starts
// with a preset that can be typed over.
struct ResultFields {
    QString studentId;
    QString exam = u"GCE O-Level"_s;
    QString subject;
    QString grade;
};

// Ties a text field to a string: the field starts with the target's text and each change is
// written back, so an untouched field leaves the start value as it was. The target is held as a
// plain pointer and must outlive the field; add() ensures this by keeping the shared fields in its
// own frame.
QLineEdit* addTextField(
    QVBoxLayout* column, QWidget* body, const QString& label, const QString& objectName, QString* target)
{
    column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelLarge, body));
    auto* field = new QLineEdit(*target, body);
    field->setObjectName(objectName);
    QObject::connect(field, &QLineEdit::textChanged, body, [target](const QString& text) { *target = text; });
    column->addWidget(field);
    return field;
}

} // namespace

SchoolExternalResultsCard::SchoolExternalResultsCard(QString schoolId, QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsExternalResultsTitle, u"import_export"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_add(widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::text))
    , m_list(new LiveListBody)
{
    setObjectName(u"schoolExternalResultsCard"_s);
    m_add->setObjectName(u"schoolExternalResultsAdd"_s);
    m_add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::primary));
    // Evaluated once, at construction: a card built while the flag is false has its button
    // disabled.
    m_add->setEnabled(local::powerSyncReady);
    connect(m_add, &QPushButton::clicked, this, [this] { async::run(add(), u"add external result"_s); });
    setTrailing(m_add);
    setBody(m_list);
    state::watch(this, schoolExternalResultsProvider(m_schoolId),
        [this](const state::AsyncValue<QList<ExternalResultLine>>& results) { render(results); });
}

// Shows one of four states, tested in this order: error, loading, no results, rows. Rows keep the
// order in which the provider gives them; nothing is sorted here.
void SchoolExternalResultsCard::render(const state::AsyncValue<QList<ExternalResultLine>>& results)
{
    if (results.hasError()) {
        m_list->showError(results.errorMessage());
        return;
    }
    const QList<ExternalResultLine>* rows = results.isLoading() ? nullptr : results.valueOrNull();
    if (!rows) {
        m_list->showLoading();
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (rows->isEmpty()) {
        auto* empty
            = widgets::makeLabel(&widgets::UiTexts::settingsNoExternalResults, theme::TextStyle::bodyMedium, content);
        empty->setObjectName(u"schoolExternalResultsEmpty"_s);
        widgets::setTone(empty, widgets::Tone::muted);
        column->addWidget(empty);
    }
    for (const ExternalResultLine& result : *rows) {
        auto* line = new QWidget(content);
        line->setObjectName(u"externalResultRow"_s);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        auto* student = widgets::makeLabel(result.student, theme::TextStyle::bodyLarge, line);
        student->setObjectName(u"externalResultStudent"_s);
        lines->addWidget(student);
        // Exam and subject share one line, for example "GCE O-Level  ·  Physics".
        auto* exam = widgets::makeLabel(
            result.examName + u"  \u00B7  "_s + result.subjectName, theme::TextStyle::bodySmall, line);
        exam->setObjectName(u"externalResultExam"_s);
        widgets::setTone(exam, widgets::Tone::muted);
        lines->addWidget(exam);
        row->addLayout(lines, 1);
        auto* grade = widgets::makeLabel(result.grade, theme::TextStyle::titleSmall, line);
        grade->setObjectName(u"externalResultGrade"_s);
        row->addWidget(grade);
        column->addWidget(line);
    }
    m_list->showContent(content);
}

// Runs from the click to the stored result and ends early, without writing, when the card is gone,
// the school has no students, or the sheet is not confirmed.
QCoro::Task<> SchoolExternalResultsCard::add()
{
    // The card can be deleted while the coroutine is suspended, so self is tested after each wait
    // whose result is still needed. The repository and the school id are taken into local
    // variables beforehand for the same reason.
    const QPointer<SchoolExternalResultsCard> self(this);
    const auto repository = state::scopeFor(this).read(academics::academicsRepositoryProvider);
    const QString schoolId = m_schoolId;
    const QList<academics::StudentRecord> students = co_await repository->students(schoolId);
    if (!self || students.isEmpty())
        co_return;
    auto fields = std::make_shared<ResultFields>();
    // Needs the non-empty list checked above. The picker starts with the same id, so confirming
    // without touching it records the student it shows.
    fields->studentId = students.first().id;
    const auto content = [fields, students](widgets::AppSheet& sheet) -> QWidget* {
        const auto& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        QList<widgets::PickerOption<QString>> options;
        // The id is the option's value and the name its text, so two students with the same name
        // stay distinct.
        for (const academics::StudentRecord& student : students)
            options.append({student.id, student.name, {}, {}});
        auto* student = new widgets::PickerField<QString>(
            &widgets::UiTexts::settingsFieldStudent, [fields](const QString& id) { fields->studentId = id; }, options,
            fields->studentId, {}, body);
        student->setObjectName(u"externalResultStudentField"_s);
        column->addWidget(student);
        addTextField(column, body, texts.settingsFieldExam(), u"externalResultExamField"_s, &fields->exam);
        addTextField(column, body, texts.subjectsColName(), u"externalResultSubjectField"_s, &fields->subject);
        addTextField(column, body, texts.settingsFieldGrade(), u"externalResultGradeField"_s, &fields->grade);
        return body;
    };
    const auto actions
        = [](widgets::AppSheet& sheet) { return cancelAndConfirm(sheet, widgets::uiTexts().commonAdd()); };
    const QString title = widgets::uiTexts().settingsAddExternalResult();
    const std::optional<QVariant> answer = co_await widgets::showAppSheet(this, title, content, actions);
    // A missing answer and a false one both mean that nothing is stored. Of the fields only the
    // student is required; exam, subject and grade are passed on as typed, even when empty.
    if (!self || !answer || !answer->toBool() || fields->studentId.isEmpty())
        co_return;
    // A separate copy, so that a late write by a field callback cannot change the strings while
    // the repository call is pending.
    const ResultFields chosen = *fields;
    // The five values are all strings and the order is exam, grade, school, student, subject, so a
    // swapped pair would be easy to miss.
    co_await repository->addExternalResult(chosen.exam, chosen.grade, schoolId, chosen.studentId, chosen.subject);
}

} // namespace quillora::settings

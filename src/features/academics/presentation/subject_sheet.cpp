/*
 * Shows the sheet that adds or edits a subject and hands back what was entered. One shared
 * SheetState links the parts: the department and class pickers write each change into it, while
 * the name and coefficient stay in their text fields until submit() looks them up by object name.
 * Submitting or deleting stores a result in the state and then finishes the sheet; cancelling
 * dismisses it. The coroutine waits for the sheet to close and only then reads the stored result.
 */
#include "features/academics/presentation/subject_sheet.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "features/academics/presentation/taught_in_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

// Held by shared_ptr, because the builders, the pickers' callbacks, the buttons and the waiting
// coroutine all use it and none of them clearly outlives the rest. `departmentId` and `taughtIn`
// are the working copies that the user changes; `result` stays empty until submit() or the delete
// button fills it.
struct SheetState {
    SubjectSheetInput input;
    std::optional<QString> departmentId;
    TaughtIn taughtIn;
    std::optional<SubjectSheetResult> result;
};

// Without departments this returns an error notice instead of a field. The notice has another
// object name, so submit() finds no "subjectDepartment" picker, skips that check and leaves the
// department as the input gave it.
QWidget* departmentPicker(const std::shared_ptr<SheetState>& state, QWidget* parent)
{
    if (state->input.departments.isEmpty()) {
        auto* notice = new QWidget(parent);
        notice->setObjectName(u"subjectDepartmentsEmpty"_s);
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new widgets::IconView(u"info_outline"_s, 18, theme::ColorRole::error, notice), 0, Qt::AlignTop);
        auto* text
            = widgets::makeLabel(&widgets::UiTexts::subjectsDepartmentsEmpty, theme::TextStyle::bodySmall, notice);
        text->setWordWrap(true);
        widgets::setTone(text, widgets::Tone::error);
        row->addWidget(text, 1);
        return notice;
    }
    QList<widgets::PickerOption<QString>> options;
    for (const DepartmentRecord& department : state->input.departments)
        options.append({department.id, department.name, {}, {}});
    widgets::PickerField<QString>::Options fieldOptions;
    // A department is demanded only of a new subject. When editing, the picker has no validator,
    // so a subject that has none can still be saved.
    if (state->input.adding) {
        fieldOptions.validator = [](const std::optional<QString>& value) {
            return value ? QString() : widgets::uiTexts().subjectsDepartmentRequired();
        };
    }
    auto* field = new widgets::PickerField<QString>(
        &widgets::UiTexts::subjectsDepartment, [state](const QString& id) { state->departmentId = id; }, options,
        state->departmentId, fieldOptions, parent);
    field->setObjectName(u"subjectDepartment"_s);
    return field;
}

// Checks every field and, when all pass, closes the sheet with what they hold.
void submit(widgets::AppSheet& sheet, const std::shared_ptr<SheetState>& state)
{
    QWidget* content = sheet.content();
    auto* form = content->findChild<widgets::AdaptiveForm*>();
    auto* taughtIn = content->findChild<TaughtInPicker*>();
    bool valid = form && form->validate();
    // validate() stands on the left so that it runs even when the form has already failed. With
    // the operands swapped, && would skip it and a missing department would be reported only on a
    // later try.
    if (auto* department = content->findChild<widgets::PickerField<QString>*>(u"subjectDepartment"_s))
        valid = department->validate() && valid;
    // At least one class is needed when adding, whereas an edit may clear them all. An empty error
    // text takes away the message of an earlier failed try.
    if (state->input.adding && taughtIn) {
        const bool chosen = !state->taughtIn.chosen.isEmpty();
        taughtIn->setErrorText(chosen ? QString() : widgets::uiTexts().subjectsClassRequired());
        valid = valid && chosen;
    }
    if (!valid)
        return;
    SubjectSheetResult result;
    // The object names must stay the same as those set in showSubjectSheet(), as the fields found
    // are used at once. The name can be empty when editing, since only adding checks it; the
    // caller has to deal with that.
    result.name = content->findChild<widgets::AdaptiveTextField*>(u"subjectName"_s)->text().trimmed();
    // The field's validator uses the same readCoefficient(), so text that passed it reads again
    // here and the fallback of 1 only unwraps the optional.
    result.coefficient
        = readCoefficient(content->findChild<widgets::AdaptiveTextField*>(u"subjectCoefficient"_s)->text()).value_or(1);
    result.departmentId = state->departmentId;
    result.chosen = state->taughtIn.chosen;
    // Must be set before finish(), because the waiting coroutine returns this value once the sheet
    // has closed.
    state->result = result;
    sheet.finish(true);
}

} // namespace

QCoro::Task<std::optional<SubjectSheetResult>> showSubjectSheet(QWidget* context, SubjectSheetInput input)
{
    auto state = std::make_shared<SheetState>();
    // The department and classes are copied out before `input` is moved into the state; after the
    // move they could no longer be read from it.
    state->departmentId = input.departmentId;
    state->taughtIn = input.taughtIn;
    state->input = std::move(input);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString title = state->input.adding ? texts.subjectsAddSubject() : texts.subjectsEditSubject();

    const widgets::SheetContentBuilder content = [state](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* form = new widgets::AdaptiveForm;
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // Left empty when editing, so the form then accepts any name. When adding, the trimmed
        // length counts: " a " has one character and is refused, "Ma" has two and passes.
        widgets::AdaptiveTextField::Validator nameCheck;
        if (state->input.adding) {
            nameCheck = [](const QString& text) {
                return text.trimmed().size() < 2 ? widgets::uiTexts().subjectsNameRequired() : QString();
            };
        }
        auto* name = new widgets::AdaptiveTextField({.label = texts.subjectsNameLabel(),
                                                        .validator = nameCheck,
                                                        .keyboard = widgets::AdaptiveTextField::KeyboardType::name},
            body);
        name->setObjectName(u"subjectName"_s);
        name->setText(state->input.name);
        column->addWidget(name);
        auto* coefficient = new widgets::AdaptiveTextField(
            {.label = texts.subjectsCoefficient(),
                .validator =
                    [](const QString& text) {
                        return readCoefficient(text) ? QString() : widgets::uiTexts().subjectsCoefficientInvalid();
                    },
                .keyboard = widgets::AdaptiveTextField::KeyboardType::number},
            body);
        coefficient->setObjectName(u"subjectCoefficient"_s);
        coefficient->setText(state->input.coefficientText);
        column->addWidget(coefficient);
        column->addWidget(departmentPicker(state, body));
        // The picker hands each change back to itself through the sheet's state.
        auto picker = std::make_shared<QPointer<TaughtInPicker>>();
        // The callback is needed before the picker exists, so it captures a shared box that is
        // filled just after construction; until then the box is null and only the state changes.
        // Being a QPointer, the box also turns null when the picker is destroyed.
        auto* taughtIn = new TaughtInPicker(
            state->input.classes, state->taughtIn,
            [state, picker](const TaughtIn& next) {
                state->taughtIn = next;
                if (*picker)
                    (*picker)->setValue(next);
            },
            body);
        *picker = taughtIn;
        column->addWidget(taughtIn);
        form->setContent(body);
        form->setOnSubmit([sheet = QPointer<widgets::AppSheet>(&sheet), state] {
            if (sheet)
                submit(*sheet, state);
        });
        // The form is not yet in the sheet while this builder runs, so the focus waits for the
        // next turn of the event loop. With the line edit as context, the call is dropped if the
        // field is destroyed first.
        QTimer::singleShot(0, name->lineEdit(), [edit = QPointer<QLineEdit>(name->lineEdit())] {
            if (edit)
                edit->setFocus();
        });
        return form;
    };
    const widgets::SheetActionsBuilder actions = [state](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QList<QWidget*> buttons;
        if (!state->input.adding) {
            auto* remove = widgets::makeButton(&widgets::UiTexts::subjectDelete, widgets::ButtonVariant::destructive);
            remove->setObjectName(u"subjectDelete"_s);
            // Deleting goes round submit(), so an invalid coefficient in the form does not block
            // it. Only the action matters in this result; the other values are fillers. The sheet
            // is the connection's context, so the lambda cannot run after the sheet it refers to
            // is gone.
            QObject::connect(remove, &QPushButton::clicked, &sheet, [&sheet, state] {
                state->result = SubjectSheetResult {SubjectSheetResult::Action::remove, {}, 1, {}, {}};
                sheet.finish(true);
            });
            buttons << remove;
        }
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"subjectCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* confirm = widgets::makeButton(
            state->input.adding ? texts.commonAdd() : texts.commonSave(), widgets::ButtonVariant::filled);
        confirm->setObjectName(u"subjectConfirm"_s);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet, state] { submit(sheet, state); });
        buttons << cancel << confirm;
        return buttons;
    };
    QCoro::Task<std::optional<QVariant>> showing = widgets::showAppSheet(context, title, content, actions);
    const std::optional<QVariant> closed = co_await std::move(showing);
    // `closed` tells only whether the sheet was finished or given up; the entered values travel in
    // the shared state.
    if (!closed)
        co_return std::nullopt;
    co_return state->result;
}

} // namespace quillora::academics

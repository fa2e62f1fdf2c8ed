/*
 * Shows the two lesson forms, one for a given cell and one for adding a lesson at a chosen day and
 * period, and reports how the user closed them. Each form edits its own shared copy of the
 * caller's draft: the fields write into it as they change, and it is copied back once the sheet
 * has closed. The buttons close the sheet with a number or with none, which the waiting coroutine
 * turns into its result. Nothing is stored here; the caller acts on the result and the draft.
 */
#include "features/timetable/presentation/lesson_sheets.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "quillora_domain/timetable/timetable_conflicts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

// The numbers the buttons pass to the sheet's finish and the coroutines compare with afterwards;
// they must stay different from each other.
constexpr int kDelete = 2;
constexpr int kSave = 1;

// Returns the body, a child of the sheet, and hands back its layout through `column` so that
// callers can add fields to it.
QWidget* sheetColumn(widgets::AppSheet& sheet, QVBoxLayout** column)
{
    auto* body = new QWidget(&sheet);
    *column = new QVBoxLayout(body);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(12);
    return body;
}

// The subject, teacher and room fields, bound to `draft`.
void addLessonFields(QVBoxLayout* column, QWidget* body, std::shared_ptr<LessonDraft> draft,
    const QList<SubjectRow>& subjects, const QList<NamedRow>& teachers)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::PickerOption<QString>> subjectOptions;
    for (const SubjectRow& subject : subjects)
        subjectOptions.append({subject.id, subject.name, {}, {}});
    // This picker reports only a real subject, so a draft without one stays that way until the
    // user picks, and a chosen subject can be changed but not cleared.
    auto* subject = new widgets::PickerField<QString>(
        &widgets::UiTexts::timetableSubject, [draft](const QString& value) { draft->subjectId = value; },
        subjectOptions, draft->subjectId, {}, body);
    subject->setObjectName(u"lessonSubject"_s);
    column->addWidget(subject);
    QList<widgets::PickerOption<QString>> teacherOptions;
    for (const NamedRow& teacher : teachers)
        teacherOptions.append({teacher.id, teacher.name, {}, {}});
    // Unlike the subject, the teacher can go back to none through the unassigned option.
    auto* teacher = new widgets::NullablePickerField<QString>(
        &widgets::UiTexts::timetableTeacher, teacherOptions, texts.timetableUnassigned(), draft->teacherId,
        [draft](const std::optional<QString>& value) { draft->teacherId = value; }, {}, true, body);
    teacher->setObjectName(u"lessonTeacher"_s);
    column->addWidget(teacher);
    column->addWidget(widgets::makeLabel(&widgets::UiTexts::timetableRoom, theme::TextStyle::labelLarge, body));
    auto* room = new QLineEdit(draft->room, body);
    room->setObjectName(u"lessonRoom"_s);
    room->setAccessibleName(texts.timetableRoom());
    // The lambda holds the draft by shared pointer, so the draft lives as long as the field that
    // writes to it. The text is kept as typed; the repository trims it when storing.
    QObject::connect(room, &QLineEdit::textChanged, body, [draft](const QString& text) { draft->room = text; });
    column->addWidget(room);
}

// A button with an answer finishes the sheet with that number; one without, such as Cancel,
// dismisses it. The sheet is also the context of the connection, so the captured reference is not
// used after the sheet is gone.
QPushButton* sheetButton(widgets::AppSheet& sheet, const QString& label, widgets::ButtonVariant variant,
    const QString& name, std::optional<int> answer)
{
    auto* button = widgets::makeButton(label, variant);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, answer] {
        if (answer)
            sheet.finish(*answer);
        else
            sheet.dismiss();
    });
    return button;
}

} // namespace

// Borrows the day names of the clash detection, so the sheets and that code name a day alike.
QString shortDayName(int day)
{
    return domain::timetable::conflictDayName(day);
}

QCoro::Task<CellAnswer> showCellSheet(QWidget* context, std::shared_ptr<CellEdit> edit)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Work goes on a copy, so the caller's draft stays as it was while the sheet is open.
    auto draft = std::make_shared<LessonDraft>(edit->draft);
    const QList<SubjectRow> subjects = edit->subjects;
    const QList<NamedRow> teachers = edit->teachers;
    const auto content = [draft, subjects, teachers](widgets::AppSheet& sheet) -> QWidget* {
        QVBoxLayout* column = nullptr;
        QWidget* body = sheetColumn(sheet, &column);
        addLessonFields(column, body, draft, subjects, teachers);
        return body;
    };
    const bool taken = edit->existing.has_value();
    const auto actions = [taken](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QList<QWidget*> buttons;
        // Delete is offered only when the cell already holds a lesson.
        if (taken)
            buttons.append(sheetButton(
                sheet, texts.commonDelete(), widgets::ButtonVariant::destructive, u"lessonDelete"_s, kDelete));
        buttons.append(
            sheetButton(sheet, texts.commonCancel(), widgets::ButtonVariant::text, u"sheetCancel"_s, std::nullopt));
        buttons.append(
            sheetButton(sheet, texts.commonSave(), widgets::ButtonVariant::filled, u"sheetConfirm"_s, kSave));
        return buttons;
    };
    const QString title = texts.timetableCellDialogTitle(shortDayName(edit->draft.day), edit->draft.period);
    auto sheet = widgets::showAppSheet(context, title, content, actions);
    const std::optional<QVariant> answer = co_await sheet;
    // The edits go back whatever the answer, even after Cancel, so the caller must look at the
    // returned answer before it stores the draft.
    edit->draft = *draft;
    if (!answer)
        co_return CellAnswer::none;
    // `taken` was read before the sheet opened, so the result fits the buttons that were shown.
    if (answer->toInt() == kDelete)
        co_return taken ? CellAnswer::remove : CellAnswer::none;
    co_return answer->toInt() == kSave ? CellAnswer::save : CellAnswer::none;
}

QCoro::Task<bool> showAddSheet(QWidget* context, std::shared_ptr<AddChoices> choices)
{
    auto draft = std::make_shared<LessonDraft>(choices->draft);
    const QList<SubjectRow> subjects = choices->subjects;
    const QList<NamedRow> teachers = choices->teachers;
    const int periodCount = choices->periods;
    const auto content = [draft, subjects, teachers, periodCount](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QVBoxLayout* column = nullptr;
        QWidget* body = sheetColumn(sheet, &column);
        QList<widgets::PickerOption<int>> days;
        for (int day = 1; day <= 5; ++day)
            days.append({day, shortDayName(day), {}, {}});
        auto* day = new widgets::PickerField<int>(
            &widgets::UiTexts::timetableDay, [draft](const int& value) { draft->day = value; }, days, draft->day, {},
            body);
        day->setObjectName(u"lessonDay"_s);
        column->addWidget(day);
        QList<widgets::PickerOption<int>> periods;
        // Periods count from 1, so a count of 8 offers 1 to 8, and a count of 0 leaves the picker
        // without options.
        for (int period = 1; period <= periodCount; ++period)
            periods.append({period, texts.subClassPeriodOption(period), {}, {}});
        auto* period = new widgets::PickerField<int>(
            &widgets::UiTexts::timetablePeriod, [draft](const int& value) { draft->period = value; }, periods,
            draft->period, {}, body);
        period->setObjectName(u"lessonPeriod"_s);
        column->addWidget(period);
        addLessonFields(column, body, draft, subjects, teachers);
        return body;
    };
    const auto actions = [](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        // Add answers with kSave as well, so both sheets read a confirmation the same way.
        return QList<QWidget*> {
            sheetButton(sheet, texts.commonCancel(), widgets::ButtonVariant::text, u"sheetCancel"_s, std::nullopt),
            sheetButton(sheet, texts.commonAdd(), widgets::ButtonVariant::filled, u"sheetConfirm"_s, kSave)};
    };
    auto sheet = widgets::showAppSheet(context, widgets::uiTexts().timetableAddPeriod(), content, actions);
    const std::optional<QVariant> answer = co_await sheet;
    choices->draft = *draft;
    // True only for Add; a sheet closed without an answer gives false, though the draft has been
    // copied back by then.
    co_return answer && answer->toInt() == kSave;
}

} // namespace quillora::timetable

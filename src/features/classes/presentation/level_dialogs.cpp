/*
 * Asks for a level's fields or a class name in an app sheet and returns the answer through a
 * coroutine. Each asking function gives showAppSheet one function that builds the body and one
 * that builds the buttons, then waits for the sheet's answer. What the user enters goes into a
 * value held by shared_ptr, so it does not depend on the widgets' lifetime. Nothing is validated
 * or stored here: an empty name comes back like any other, and the caller decides what to do with
 * it.
 */
#include "features/classes/presentation/level_dialogs.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// Makes the button pair that both dialogs use. The value function runs at the click, not when the
// buttons are built, so it answers what has been entered by then. The sheet is captured by
// reference and is also the context of both connections, so Qt drops the handlers when it is
// destroyed.
QList<QWidget*> cancelAndConfirm(
    widgets::AppSheet& sheet, const QString& confirmLabel, const std::function<QVariant()>& value)
{
    auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
    cancel->setObjectName(u"sheetCancel"_s);
    // Dismissing ends the sheet without a value, which the asking functions turn into nullopt;
    // finish carries one.
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
    auto* confirm = widgets::makeButton(confirmLabel, widgets::ButtonVariant::filled);
    confirm->setObjectName(u"sheetConfirm"_s);
    QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet, value] { sheet.finish(value()); });
    return {cancel, confirm};
}

} // namespace

QCoro::Task<std::optional<LevelFields>> askLevel(QWidget* context, std::optional<LevelFields> current)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The absence of current selects the add form, not an empty name. With nullopt the name is
    // empty, both flags are off and the field takes the focus; with {"Form 2", true, false} the
    // title is the edit one and the exam box starts ticked.
    const bool adding = !current;
    const LevelFields start = current.value_or(LevelFields {});
    auto fields = std::make_shared<LevelFields>(start);
    const QString title = adding ? texts.classesAddLevel() : texts.classesEditLevel();
    const auto content = [fields, adding](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::classesLevelNameLabel, theme::TextStyle::labelLarge, body));
        auto* name = new QLineEdit(fields->name, body);
        name->setObjectName(u"levelName"_s);
        widgets::bindPlaceholder(name, &widgets::UiTexts::classesLevelNameHint);
        // Each edit is written to the shared fields at once, so nothing has to be read from the
        // widgets after the sheet has closed.
        QObject::connect(name, &QLineEdit::textChanged, body, [fields](const QString& text) { fields->name = text; });
        column->addWidget(name);
        auto* exam = new QCheckBox(texts.classesExamClass(), body);
        exam->setObjectName(u"levelExamClass"_s);
        exam->setChecked(fields->isExamClass);
        QObject::connect(exam, &QCheckBox::toggled, body, [fields](bool on) { fields->isExamClass = on; });
        column->addWidget(exam);
        auto* elective = new QCheckBox(texts.subjectChoiceSwitch(), body);
        elective->setObjectName(u"levelElective"_s);
        elective->setProperty("switch", true);
        elective->setChecked(fields->allowsSubjectChoice);
        auto* help = widgets::makeLabel({}, theme::TextStyle::bodySmall, body);
        help->setObjectName(u"levelElectiveHelp"_s);
        help->setWordWrap(true);
        widgets::setTone(help, widgets::Tone::muted);
        const auto showHelp = [help](bool on) {
            const widgets::UiTexts& texts = widgets::uiTexts();
            help->setText(on ? texts.subjectChoiceSwitchOnHelp() : texts.subjectChoiceSwitchOffHelp());
        };
        // The box was set before its toggled signal was connected, so the handler has not run yet
        // and the first help text must be set by hand.
        showHelp(fields->allowsSubjectChoice);
        QObject::connect(elective, &QCheckBox::toggled, body, [fields, showHelp](bool on) {
            fields->allowsSubjectChoice = on;
            showHelp(on);
        });
        column->addWidget(elective);
        column->addWidget(help);
        // The focus waits for the event loop because the body has not been returned to the sheet
        // yet. The field is the timer's context, so the call is dropped if the field is destroyed
        // first.
        if (adding)
            QTimer::singleShot(0, name, [name] { name->setFocus(); });
        return body;
    };
    // The true sent by the confirm button only marks that it was pressed; the entered values are
    // taken from the shared fields after the wait.
    const auto actions = [adding](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        return cancelAndConfirm(sheet, adding ? texts.commonAdd() : texts.commonSave(), [] { return QVariant(true); });
    };
    const std::optional<QVariant> answer = co_await widgets::showAppSheet(context, title, content, actions);
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return *fields;
}

QCoro::Task<std::optional<QString>> askClassName(
    QWidget* context, QString title, QString label, QString hint, QString initial, QString confirmLabel)
{
    auto text = std::make_shared<QString>(initial);
    const auto content = [text, label, hint](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelLarge, body));
        auto* field = new QLineEdit(*text, body);
        field->setObjectName(u"className"_s);
        field->setPlaceholderText(hint);
        QObject::connect(field, &QLineEdit::textChanged, body, [text](const QString& typed) { *text = typed; });
        // Enter ends the sheet just as the confirm button does, with the text that textChanged has
        // kept up to date.
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, [&sheet, text] { sheet.finish(*text); });
        column->addWidget(field);
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return body;
    };
    const auto actions = [text, confirmLabel](widgets::AppSheet& sheet) {
        return cancelAndConfirm(sheet, confirmLabel, [text] { return QVariant(*text); });
    };
    const std::optional<QVariant> answer = co_await widgets::showAppSheet(context, title, content, actions);
    // Cancelling gives nullopt, while confirming an empty field gives an empty string, so a caller
    // that needs a name must test for both.
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace quillora::classes

/*
 * Shows a sheet that asks for a sign-in code and reports whether it was accepted. One builder
 * makes the body and another the buttons; as each receives only the sheet, the two halves find
 * each other by object name. Enter clicks the submit button, and that hands the names and the
 * `verify` call to checkSheetCode(). The coroutine waits for the sheet's result, which Cancel sets
 * to false.
 */
#include "features/sign_in/presentation/second_step_prompt.h"

#include "core/async/run.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/sheet_code_check.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

QCoro::Task<bool> askSecondStep(QWidget* context, SecondStepCall verify)
{
    const QString refused = widgets::uiTexts().securityCodeInvalid();
    const widgets::SheetContentBuilder content = [](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* prompt
            = widgets::makeLabel(&widgets::UiTexts::securityChallengePrompt, theme::TextStyle::bodyMedium, body);
        prompt->setWordWrap(true);
        column->addWidget(prompt);
        auto* field = new QLineEdit(body);
        field->setObjectName(u"second_step_code"_s);
        widgets::bindPlaceholder(field, &widgets::UiTexts::securityCodeLabel);
        field->setAccessibleName(texts.securityCodeLabel());
        // Longer input is cut off: pasting "1234567" leaves "123456". The digits hint below only
        // affects on-screen keyboards, so other characters can still be entered.
        field->setMaxLength(6);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        column->addWidget(field);
        auto* error = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, body);
        error->setObjectName(u"second_step_error"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        error->hide();
        column->addWidget(error);
        const QPointer<widgets::AppSheet> held(&sheet);
        QObject::connect(field, &QLineEdit::returnPressed, field, [held] {
            // Looked up when Enter is pressed, because the button is made by the other builder.
            // click() does nothing on a disabled button, so Enter cannot get past that state.
            if (auto* submit = held ? held->findChild<QPushButton*>(u"second_step_submit"_s) : nullptr)
                submit->click();
        });
        // Waits for the next turn of the event loop, as the body is not yet part of the sheet
        // while it is being built. With the field as context, the call is dropped if the field is
        // gone by then.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        return body;
    };
    const widgets::SheetActionsBuilder actions = [verify, refused](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"second_step_cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* submit = widgets::makeButton(&widgets::UiTexts::signInSubmit, widgets::ButtonVariant::filled);
        submit->setObjectName(u"second_step_submit"_s);
        const QPointer<widgets::AppSheet> held(&sheet);
        // The handler outlives this builder, so it keeps its own copies of `verify` and `refused`
        // and a guarded pointer to the sheet.
        QObject::connect(submit, &QPushButton::clicked, &sheet, [held, verify, refused] {
            if (held && held->findChild<QPushButton*>(u"second_step_submit"_s)->isEnabled())
                async::run(
                    widgets::checkSheetCode(held,
                        {u"second_step_code"_s, u"second_step_error"_s, u"second_step_submit"_s}, verify, refused),
                    u"sign-in code"_s);
        });
        return {cancel, submit};
    };
    const QString title = widgets::uiTexts().securityTitle();
    QCoro::Task<std::optional<bool>> showing
        = widgets::showAppSheet<bool>(context, title, content, actions, {.dismissible = false});
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet that ends without an answer counts as not accepted.
    co_return answer.value_or(false);
}

} // namespace quillora::sign_in

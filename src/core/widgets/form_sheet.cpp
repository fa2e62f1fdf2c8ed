/*
 * Shows a form in an app sheet and links its saving state to the submit button through a FormBusy
 * that is a child of the sheet. The content switches that flag, and its signal disables or enables
 * the button. The sheet must build its content before its actions, because the actions look up the
 * flag that buildContent creates.
 */
#include "core/widgets/form_sheet.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

void FormBusy::setBusy(bool busy)
{
    // Setting the same value again emits nothing, so listeners hear of real changes alone.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

FormBusy* formBusyOf(const QWidget* widget)
{
    const AppSheet* sheet = AppSheet::of(widget);
    return sheet ? sheet->findChild<FormBusy*>(u"formBusy"_s, Qt::FindDirectChildrenOnly) : nullptr;
}

QCoro::Task<> showFormSheet(
    QWidget* context, QString title, QString submitLabel, FormContentBuilder content, FormSubmit submit)
{
    // The form's content is the handle through which submit reaches the form's state.
    auto form = std::make_shared<QPointer<QWidget>>();
    // Both lambdas share the form pointer, which is empty until this one has run; being a QPointer
    // it empties again when the content is destroyed.
    const auto buildContent = [content, form](AppSheet& sheet) -> QWidget* {
        // Created before the builder is called, so the builder can already find the flag in the
        // sheet.
        auto* busy = new FormBusy(&sheet);
        busy->setObjectName(u"formBusy"_s);
        QWidget* built = content(sheet);
        *form = built;
        return built;
    };
    const auto actions = [submitLabel, submit, form](AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = makeButton(&widgets::UiTexts::commonCancel, ButtonVariant::text);
        cancel->setObjectName(u"formSheetCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* send = makeButton(submitLabel, ButtonVariant::filled);
        send->setObjectName(u"formSheetSubmit"_s);
        FormBusy* busy = sheet.findChild<FormBusy*>(u"formBusy"_s, Qt::FindDirectChildrenOnly);
        QObject::connect(busy, &FormBusy::busyChanged, send, [send](bool isBusy) { send->setEnabled(!isBusy); });
        QObject::connect(send, &QPushButton::clicked, &sheet, [submit, form, busy] {
            // A click is dropped while work is running or once the content is gone, so submit
            // receives a live widget.
            if (busy->busy() || !*form)
                return;
            submit(**form);
        });
        return {cancel, send};
    };
    co_await showAppSheet(context, std::move(title), buildContent, actions, SheetOptions {true, 0.9});
}

} // namespace quillora::widgets

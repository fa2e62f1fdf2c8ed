/*
 * Asks a yes/no question by giving showAppSheet two builders, one for the message and one for the
 * buttons. Each button closes the sheet with a bool, which resumes the waiting coroutine with the
 * answer.
 */
#include "core/widgets/confirm_action.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString title, ConfirmOptions options)
{
    const auto content = [message](AppSheet&) -> QWidget* {
        auto* label = makeLabel(message, theme::TextStyle::bodyMedium);
        label->setObjectName(u"confirmMessage"_s);
        label->setWordWrap(true);
        return label;
    };
    const auto actions = [options](AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = makeButton(&widgets::UiTexts::commonCancel, ButtonVariant::text);
        cancel->setObjectName(u"confirmCancel"_s);
        // The sheet is also the connection's context, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        const QString label = options.confirmLabel.isEmpty() ? uiTexts().commonConfirm() : options.confirmLabel;
        auto* confirm = makeButton(label, options.destructive ? ButtonVariant::destructive : ButtonVariant::filled);
        confirm->setObjectName(u"confirmAccept"_s);
        // In a dialog, Enter presses the default button, so it confirms, also when the action is
        // destructive.
        confirm->setDefault(true);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancel, confirm};
    };
    const std::optional<bool> answer = co_await showAppSheet<bool>(context, std::move(title), content, actions);
    // Cancel arrives as false and a dismissal as no value; both end as false, so callers cannot
    // tell them apart.
    co_return answer.value_or(false);
}

} // namespace quillora::widgets

/*
 * Leads an operator through a permanent deletion in one coroutine: a question, for a verified
 * record a sheet where its name is typed, the service's call, and a message with the outcome.
 * Cancelling the question or the sheet ends the flow before anything is sent. The page can be
 * destroyed during any of these waits, so it is held in a QPointer and tested after each. The
 * row's button takes no part in this; it only runs the callback it was given.
 */
#include "features/console/presentation/delete_permanently.h"

#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/snack_bar.h"
#include "features/console/presentation/console_texts.h"
#include "features/console/presentation/platform_providers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::console {

namespace {

QString consequenceOf(PlatformDeleteKind kind)
{
    const auto& texts = widgets::uiTexts();
    switch (kind) {
    case PlatformDeleteKind::school:
        return texts.pdWhatSchool();
    case PlatformDeleteKind::organization:
        return texts.pdWhatOrganization();
    case PlatformDeleteKind::scholarship:
        return texts.pdWhatScholarship();
    case PlatformDeleteKind::person:
        break;
    }
    return texts.pdWhatPerson();
}

} // namespace

DeleteRowButton::DeleteRowButton(std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(u"platformDeleteRow"_s);
    setAutoRaise(true);
    setIcon(theme::Icon::icon(u"delete_outline"_s, theme::ColorRole::error));
    widgets::bindToolTip(this, &widgets::UiTexts::pdDelete);
    // The button shows only an icon, so assistive tools need a name to read out.
    setAccessibleName(widgets::uiTexts().pdDelete());
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function would throw.
        if (onPressed)
            onPressed();
    });
}

// The name is taken by value because a reference could dangle while the coroutine is suspended.
QCoro::Task<std::optional<QString>> typeTheName(QWidget* context, QString name)
{
    // One slot shared by both builders, which capture copies of the shared pointer: content stores
    // the edit in it and actions reads it. So content has to run first; with the slot still null,
    // the confirm button is left disabled and unconnected.
    auto field = std::make_shared<QPointer<QLineEdit>>();
    const auto content = [name, field](widgets::AppSheet&) -> QWidget* {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* body = widgets::makeLabel(&widgets::UiTexts::pdTypeBody, theme::TextStyle::bodyMedium);
        body->setWordWrap(true);
        layout->addWidget(body);
        auto* shown = widgets::makeLabel(name, theme::TextStyle::titleMedium);
        shown->setObjectName(u"pd-type-shown"_s);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        widgets::setBold(shown);
        layout->addWidget(shown);
        auto* label = widgets::makeLabel(&widgets::UiTexts::pdTypeLabel, theme::TextStyle::bodySmall);
        auto* edit = new QLineEdit;
        edit->setObjectName(u"pd-type-name"_s);
        edit->setProperty("outlinedField", true);
        edit->setAccessibleName(label->text());
        layout->addWidget(label);
        layout->addWidget(edit);
        *field = edit;
        return column;
    };
    const auto actions = [name, field](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"pd-type-cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* confirm = widgets::makeButton(&widgets::UiTexts::pdDelete, widgets::ButtonVariant::destructive);
        confirm->setObjectName(u"pd-type-confirm"_s);
        // The field starts empty and an empty text confirms nothing, so the button starts disabled
        // and follows textChanged from there.
        confirm->setEnabled(false);
        if (QLineEdit* edit = *field) {
            // With the button as the context, the connection ends when the button is destroyed,
            // which keeps the captured raw pointer valid.
            QObject::connect(edit, &QLineEdit::textChanged, confirm,
                [confirm, name](const QString& typed) { confirm->setEnabled(typedNameConfirms(typed, name)); });
            // The text is handed back as typed; trimming it is left to deletePermanently().
            QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet, edit = QPointer<QLineEdit>(edit)] {
                if (edit)
                    sheet.finish(edit->text());
            });
            edit->setFocus();
        }
        return {cancel, confirm};
    };
    QCoro::Task<std::optional<QString>> showing
        = widgets::showAppSheet<QString>(context, widgets::uiTexts().pdTypeTitle(), content, actions);
    co_return co_await std::move(showing);
}

QCoro::Task<bool> deletePermanently(QWidget* context, bool verified, QString id, PlatformDeleteKind kind, QString name)
{
    // A raw pointer cannot tell that its widget was destroyed during a wait; this one turns null.
    const QPointer<QWidget> page(context);
    const auto& texts = widgets::uiTexts();
    const QString message = consequenceOf(kind) + u' ' + texts.pdCannotUndo();
    // A verified record still has the typing sheet ahead, so its button reads as a step onward;
    // otherwise the request follows at once and the button names the deletion.
    QCoro::Task<bool> asking = widgets::confirmAction(
        context, message, deleteTitleText(name), {verified ? texts.pdContinue() : texts.pdDelete(), true});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return false;
    // Stays empty for an unverified record, and deleteBody() then leaves confirm_name out.
    std::optional<QString> confirmName;
    if (verified) {
        // A record without a name is confirmed by its id: an empty field confirms nothing.
        QCoro::Task<std::optional<QString>> typing = typeTheName(page, name.trimmed().isEmpty() ? id : name);
        const std::optional<QString> typed = co_await std::move(typing);
        if (!typed || !page)
            co_return false;
        // Sent as it was compared.
        confirmName = typed->trimmed();
    }
    // Holding the shared pointer until the coroutine ends keeps the service, and the clients it
    // shares, alive during the request.
    const std::shared_ptr<const PlatformService> service = state::scopeFor(page).read(platformServiceProvider);
    // A thrown std::exception comes back as a refusal text, so it is reported like a refusal by
    // the service.
    QCoro::Task<std::optional<QString>> sending = service->deletePermanently(kind, id, confirmName);
    const std::optional<QString> refusal = co_await std::move(sending);
    // The answer is already in, so the result is still returned though there is no page left to
    // show a message on.
    if (!page)
        co_return !refusal;
    if (refusal)
        widgets::showErrorMessage(page, notDeletedText(*refusal));
    else
        widgets::showTransientMessage(page, deletedText(name));
    co_return !refusal;
}

} // namespace quillora::console

/*
 * Shows the setup sheet for a new authenticator and reports whether its code was accepted. One
 * builder makes the body with QR code, key and code field, the other makes the Cancel and Save
 * buttons. The two halves share no pointers: Save hands the object names of the field, the error
 * label and itself to checkSheetCode(), together with the caller's `verify`. The coroutine waits
 * until the sheet finishes and turns its answer into a plain bool.
 */
#include "features/profile/presentation/mfa_setup_sheet.h"

#include "core/async/run.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/qr_code_view.h"
#include "core/widgets/sheet_code_check.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::profile {

namespace {

// Returned without a parent; the layout it is added to gives it one.
QWidget* secretBox(const QString& secret, const QString& copyTip)
{
    auto* box = new QFrame;
    box->setObjectName(u"mfa_secret_box"_s);
    box->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(box);
    auto* text = new QLabel(secret, box);
    text->setObjectName(u"mfa_secret"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Spreads the characters for reading only. No spaces enter the text, so selecting or copying
    // it still yields the exact key.
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    text->setFont(mono);
    row->addWidget(text, 1);
    auto* copy = new QToolButton(box);
    copy->setObjectName(u"mfa_copy_secret"_s);
    copy->setToolTip(copyTip);
    copy->setIcon(theme::Icon::icon(u"content_copy"_s));
    // Holds its own copy of the key, with the box as context, so the connection ends with the box.
    QObject::connect(copy, &QToolButton::clicked, box, [secret] { QGuiApplication::clipboard()->setText(secret); });
    row->addWidget(copy, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

QCoro::Task<bool> showMfaSetupSheet(QWidget* context, MfaEnrollment enrollment, VerifyCode verify)
{
    // Read once on opening and copied into the Save handler, so the rejection text keeps the
    // language the sheet was opened in.
    const QString invalid = widgets::uiTexts().securityCodeInvalid();
    const widgets::SheetContentBuilder content = [enrollment](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* step1 = widgets::makeLabel(&widgets::UiTexts::securityEnrollStep1, theme::TextStyle::bodyMedium, body);
        step1->setWordWrap(true);
        column->addWidget(step1);
        // Without an address there is no QR code, and the key below is what remains for setting up
        // the app.
        if (!enrollment.uri.isEmpty())
            column->addWidget(new widgets::QrCodeView(enrollment.uri, body), 0, Qt::AlignHCenter);
        column->addWidget(secretBox(enrollment.secret, texts.commonCopy()));
        auto* step2 = widgets::makeLabel(&widgets::UiTexts::securityEnrollStep2, theme::TextStyle::bodyMedium, body);
        step2->setWordWrap(true);
        column->addWidget(step2);
        auto* field = new QLineEdit(body);
        field->setObjectName(u"mfa_code_field"_s);
        widgets::bindPlaceholder(field, &widgets::UiTexts::securityCodeLabel);
        field->setAccessibleName(texts.securityCodeLabel());
        field->setMaxLength(6);
        // A hint for on-screen keyboards, not a filter: other characters can still be typed, and
        // `verify` decides about the code.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        column->addWidget(field);
        auto* error = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, body);
        error->setObjectName(u"mfa_code_error"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        // Hidden from the start, so no empty line shows before a code has been refused.
        error->hide();
        column->addWidget(error);
        // Deferred to the event loop, after the builder has returned and the field can be part of
        // the sheet. With the field as context, the call is dropped if it is destroyed first.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
        Q_UNUSED(sheet);
        return body;
    };
    const widgets::SheetActionsBuilder actions = [verify, invalid](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"mfa_cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled);
        save->setObjectName(u"mfa_save"_s);
        const QPointer<widgets::AppSheet> held(&sheet);
        QObject::connect(save, &QPushButton::clicked, &sheet, [held, verify, invalid] {
            if (held)
                async::run(widgets::checkSheetCode(
                               held, {u"mfa_code_field"_s, u"mfa_code_error"_s, u"mfa_save"_s}, verify, invalid),
                    u"two-step setup"_s);
        });
        return {cancel, save};
    };
    const QString title = widgets::uiTexts().securityEnrollTitle();
    // Not dismissible, because the caller treats false as Cancel and removes the new factor; a
    // stray click outside should not cause that.
    QCoro::Task<std::optional<bool>> showing
        = widgets::showAppSheet<bool>(context, title, content, actions, {.dismissible = false});
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet that ends without an answer counts as not confirmed.
    co_return answer.value_or(false);
}

} // namespace quillora::profile

/*
 * Runs the password reset dialogue as one coroutine: confirmation, session check, request to the
 * service, then a sheet with the code. startPasswordReset() drives it; resetRequestBody() shapes
 * what is sent, while codeBody() and resetExpiryText() shape what is shown. Widgets can be
 * destroyed during each wait, so the page and its window are held in QPointers and tested before
 * they are used again. A refusal or a missing session ends the run with a transient message;
 * declining the confirmation ends it silently.
 */
#include "features/reset_code/presentation/start_password_reset.h"

#include "core/localization/language_providers.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "l10n/catalogues.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::reset_code {

namespace {

constexpr auto refusalDuration = 8s;

QWidget* codeBody(widgets::AppSheet& sheet, const l10n::AppLocalizations& texts, const QString& code,
    const QString& fullName, const QString& login, const std::optional<QString>& expiry)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* box = new QFrame(body);
    box->setObjectName(u"password_reset_code_box"_s);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, theme::resolveColor(theme::ColorRole::primaryContainer));
    box->setPalette(palette);
    auto* row = new QHBoxLayout(box);
    auto* shown = new QLabel(code, box);
    shown->setObjectName(u"password_reset_code"_s);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(28);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    shown->setFont(mono);
    row->addWidget(shown, 1);
    auto* copy = new QToolButton(box);
    copy->setObjectName(u"password_reset_copy"_s);
    copy->setToolTip(texts.commonCopy());
    copy->setIcon(theme::Icon::icon(u"content_copy"_s));
    const QString copied = texts.pwResetCopied();
    const QPointer<widgets::AppSheet> held(&sheet);
    // The code and the message are captured by value because a press comes after this function has
    // returned, when its reference parameters may be gone. The sheet is held weakly, and without
    // it only the message is skipped.
    QObject::connect(copy, &QToolButton::clicked, box, [code, copied, held] {
        QGuiApplication::clipboard()->setText(code);
        if (held)
            widgets::showTransientMessage(held, copied);
    });
    row->addWidget(copy, 0, Qt::AlignVCenter);
    column->addWidget(box);
    auto* steps = widgets::makeLabel(texts.pwResetCodeSteps(fullName, login), theme::TextStyle::bodyMedium, body);
    steps->setObjectName(u"password_reset_steps"_s);
    steps->setWordWrap(true);
    column->addWidget(steps);
    if (expiry) {
        auto* valid = widgets::makeLabel(texts.pwResetValidUntil(*expiry), theme::TextStyle::bodySmall, body);
        valid->setObjectName(u"password_reset_valid_until"_s);
        valid->setWordWrap(true);
        widgets::setTone(valid, widgets::Tone::muted);
        column->addWidget(valid);
    }
    return body;
}

} // namespace

// Copies whichever ids are set and leaves the choice to the caller: school "s1" with only
// studentId "p7" gives school_id "s1" and student_id "p7", with no person_id key at all.
QJsonObject resetRequestBody(const QString& schoolId, const ResetTarget& target)
{
    QJsonObject body {{u"school_id"_s, schoolId}};
    if (target.personId)
        body.insert(u"person_id"_s, *target.personId);
    if (target.studentId)
        body.insert(u"student_id"_s, *target.studentId);
    return body;
}

// Only French gets its own order; every other language uses the month-first pattern, with the
// month's name still taken from the locale. The time is used as it stands, so the caller converts
// to local time first: 14:05 on 15 December 2026 reads "Dec 15, 2026 14:05" in English.
QString resetExpiryText(const QDateTime& localExpiry, const QLocale& locale)
{
    // The year, the short month and the day in each language's own order ("Dec 15, 2026", "15 déc. 2026").
    const QString pattern = locale.language() == QLocale::French ? u"d MMM yyyy"_s : u"MMM d, yyyy"_s;
    return locale.toString(localExpiry.date(), pattern) + u' ' + localExpiry.time().toString(u"HH:mm"_s);
}

// The texts and the target are taken by value since they are used after the coroutine has
// suspended, when the caller's arguments may be gone. `context` must not be null: its window is
// read at once.
QCoro::Task<> startPasswordReset(
    QWidget* context, std::optional<QString> login, QString fullName, QString schoolId, ResetTarget target)
{
    const QPointer<QWidget> page(context);
    // Refusals are told on the page's window even when the page is gone by then.
    const QPointer<QWidget> messenger(context->window());
    state::ProviderScope& scope = state::scopeFor(context);
    const QLocale locale = scope.read(l10n::uiLocaleProvider);
    const auto texts = l10n::lookupAppLocalizations(locale);
    const QString title = texts->pwResetConfirmTitle(fullName);
    const QString message = texts->pwResetConfirmBody(fullName);
    const widgets::ConfirmOptions options {.confirmLabel = texts->pwResetAction()};
    const bool confirmed = co_await widgets::confirmAction(context, message, title, options);
    // The confirmation can outlast the page, and the steps below read from the page's scope, so
    // this test has to come before them.
    if (!confirmed || !page)
        co_return;
    const auto tell = [&](const QString& text, std::optional<std::chrono::milliseconds> duration = std::nullopt) {
        if (!messenger)
            return;
        if (duration)
            widgets::showTransientMessage(messenger, text, *duration);
        else
            widgets::showTransientMessage(messenger, text);
    };

    const std::shared_ptr<session::BackendClient> client = scope.read(session::backendClientProvider);
    // A missing client and a missing session end alike, and no request is sent in either case.
    const std::optional<session::Session> session = client ? client->auth().currentSession() : std::nullopt;
    if (!session) {
        tell(texts->pwResetFailed());
        co_return;
    }
    const std::shared_ptr<product::ProductServiceClient> service = scope.read(product::productServiceClientProvider);
    const QJsonObject body = resetRequestBody(schoolId, target);
    const QString token = session->accessToken;
    QJsonObject answer;
    try {
        QCoro::Task<QJsonValue> asking = service->post(u"/auth/reset-request"_s, body, token);
        answer = (co_await std::move(asking)).toObject();
    } catch (const product::ProductServiceException& refusal) {
        const QString& code = refusal.code();
        // A refusal code without a text of its own falls through to the general failure message.
        tell(code == u"no_account"     ? texts->pwResetNoAccount(fullName)
                : code == u"self"      ? texts->pwResetSelf()
                : code == u"forbidden" ? texts->pwResetForbidden()
                                       : texts->pwResetFailed(),
            refusalDuration);
        co_return;
    } catch (const product::ProductServiceFormatException&) {
        answer = {};
    } catch (...) {
        tell(texts->pwResetFailed());
        co_return;
    }
    // The request can outlast the page too; the answer is then dropped, as there is nothing left
    // to open the sheet on.
    if (!page)
        co_return;
    // Going through toVariant() lets a code sent as a JSON number be read as well: 482913 becomes
    // "482913", where QJsonValue::toString() alone would give an empty text.
    const QString code = answer.value(u"code"_s).toVariant().toString();
    std::optional<QString> expiry;
    // An absent or unreadable time is invalid and leaves `expiry` unset, which drops the validity
    // line. A valid one is moved to the device's time zone: "2026-12-15T13:05:00Z" reads 14:05 on
    // a device one hour ahead of UTC.
    const QDateTime expires = QDateTime::fromString(answer.value(u"expires_at"_s).toString(), Qt::ISODateWithMs);
    if (expires.isValid())
        expiry = resetExpiryText(expires.toLocalTime(), locale);
    const QString shownLogin = login && !login->isEmpty() ? *login : u"-"_s;
    // Both builders capture this coroutine's locals by reference. That holds because the sheet is
    // awaited below, which keeps the frame alive until showAppSheet() completes; starting the
    // sheet without waiting would leave the references dangling.
    const widgets::SheetContentBuilder content
        = [&](widgets::AppSheet& sheet) { return codeBody(sheet, *texts, code, fullName, shownLogin, expiry); };
    const widgets::SheetActionsBuilder actions = [&texts](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* done = widgets::makeButton(texts->commonDone(), widgets::ButtonVariant::filled);
        done->setObjectName(u"password_reset_done"_s);
        QObject::connect(done, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {done};
    };
    const QString sheetTitle = texts->pwResetCodeTitle(fullName);
    co_await widgets::showAppSheet(page, sheetTitle, content, actions);
}

} // namespace quillora::reset_code

/*
 * Holds the state of the password reset page and carries out the reset. The layouts write edits
 * through the setters and read everything back when refreshLayouts() runs. submit() validates the
 * layout on show and starts reset(), a coroutine that posts the code with the new password and
 * then signs in with the e-mail from the answer. m_busy covers both requests and keeps a second
 * submit out. The page can be destroyed during either wait, so the coroutine checks for that
 * before it touches a member again.
 */
#include "features/sign_in/presentation/reset_password_screen.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "features/sign_in/presentation/reset_password_layouts.h"
#include "features/sign_in/presentation/sign_in_kit.h"

#include <QEvent>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

ResetPasswordScreen::ResetPasswordScreen(std::optional<QString> login, Navigate navigate, QWidget* parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_login(login.value_or(QString()))
{
    setObjectName(u"reset_password_screen"_s);
    m_adaptive = new adaptive::AdaptiveScreen([this] { return std::make_unique<ResetPasswordMobile>(*this); },
        [this] { return std::make_unique<ResetPasswordWide>(*this); }, this);
    // A layout that comes on show after a change of shape is brought up to the state the other one
    // left.
    connect(m_adaptive, &adaptive::AdaptiveScreen::shapeChanged, this, &ResetPasswordScreen::refreshLayouts);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_adaptive);
}

ResetPasswordScreen::~ResetPasswordScreen() = default;

const l10n::AppLocalizations& ResetPasswordScreen::texts() const
{
    return widgets::uiTexts();
}

void ResetPasswordScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The last refusal is said again in the new language.
        refreshLayouts();
    }
    QWidget::changeEvent(event);
}

QWidget* ResetPasswordScreen::currentLayout() const
{
    return m_adaptive ? m_adaptive->current() : nullptr;
}

void ResetPasswordScreen::refreshLayouts()
{
    // Null until the AdaptiveScreen constructor has returned, so a call during its construction
    // does nothing.
    if (!m_adaptive)
        return;
    // ResetPasswordLayout is no QObject, so findChildren() cannot search for it; the direct child
    // widgets are cast one by one. Each layout found is refreshed, not just the current one.
    for (auto* child : m_adaptive->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* layout = dynamic_cast<ResetPasswordLayout*>(child))
            layout->refresh();
}

QString ResetPasswordScreen::loginError(const QString& text, const l10n::AppLocalizations& texts)
{
    return text.trimmed().isEmpty() ? texts.signInIdentifierRequired() : QString();
}

QString ResetPasswordScreen::codeError(const QString& text, const l10n::AppLocalizations& texts)
{
    // Only ASCII letters and digits count towards the eight. "ABCD-1234" has eight and passes,
    // "ABC-1234" has seven and is refused. The code is still sent as typed, separators included.
    qsizetype letters = 0;
    for (const QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            ++letters;
    return letters < 8 ? texts.resetPwCodeRequired() : QString();
}

QString ResetPasswordScreen::newPasswordError(const QString& text, const l10n::AppLocalizations& texts)
{
    // Counts UTF-16 units without trimming, so spaces count, and a character outside the basic
    // plane, such as an emoji, counts as two.
    return text.size() < 8 ? texts.resetPwTooShort() : QString();
}

QString ResetPasswordScreen::confirmationError(
    const QString& text, const QString& password, const l10n::AppLocalizations& texts)
{
    // Two empty fields match here; an empty password is caught by newPasswordError() instead.
    return text != password ? texts.resetPwMismatch() : QString();
}

QString ResetPasswordScreen::refusalText(const QString& code, const l10n::AppLocalizations& texts)
{
    if (code == u"invalid_code")
        return texts.resetPwInvalidCode();
    if (code == u"code_expired")
        return texts.resetPwCodeExpired();
    if (code == u"password_too_short")
        return texts.resetPwTooShort();
    // An unknown or empty code ends here, so a refusal always has a text to show.
    return texts.resetPwFailed();
}

// Like the other three setters, stores the text without a refresh, since the field it came from
// shows it already.
void ResetPasswordScreen::setLogin(const QString& text)
{
    m_login = text;
}

void ResetPasswordScreen::setCode(const QString& text)
{
    m_code = text;
}

void ResetPasswordScreen::setNewPassword(const QString& text)
{
    m_newPassword = text;
}

void ResetPasswordScreen::setConfirmation(const QString& text)
{
    m_confirmation = text;
}

void ResetPasswordScreen::toggleObscure()
{
    m_obscure = !m_obscure;
    refreshLayouts();
}

void ResetPasswordScreen::submit()
{
    // The disabled button stops clicks, but Enter in the confirmation field also arrives here and
    // needs this check.
    if (m_busy)
        return;
    auto* layout = dynamic_cast<ResetPasswordLayout*>(currentLayout());
    if (layout && !layout->validate())
        return;
    async::run(reset(), u"password reset"_s);
}

void ResetPasswordScreen::back()
{
    if (m_navigate)
        m_navigate(u"/sign-in"_s, {});
}

QCoro::Task<> ResetPasswordScreen::reset()
{
    QPointer<ResetPasswordScreen> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    // The shared pointer keeps the client alive for as long as the request is awaited.
    const std::shared_ptr<product::ProductServiceClient> service = scope.read(product::productServiceClientProvider);
    m_busy = true;
    m_error = {};
    refreshLayouts();
    // The fields can be edited while the request runs. This copy makes sure that the sign-in below
    // uses the very password the service was sent.
    const QString password = m_newPassword;
    const QJsonObject body {{u"identifier"_s, m_login.trimmed()}, {u"code"_s, m_code}, {u"password"_s, password}};
    std::optional<QString> email;
    // Holds a way to look the text up rather than a finished string, so errorText() follows a
    // later change of language.
    widgets::ShownText failure;
    try {
        QCoro::Task<QJsonValue> asking = service->post(u"/auth/reset-complete"_s, body);
        const QJsonValue answer = co_await std::move(asking);
        if (!answer.isObject())
            throw product::ProductServiceFormatException();
        const QJsonValue value = answer.toObject().value(u"email"_s);
        if (value.isString())
            email = value.toString();
        else
            failure = &widgets::UiTexts::resetPwFailed;
    } catch (const product::ProductServiceException& refused) {
        // A refusal whose body is no JSON object (a gateway's error page) means the service was not reached.
        if (refused.answeredJson())
            failure = [code = refused.code()] { return refusalText(code, widgets::uiTexts()); };
        else
            failure = &widgets::UiTexts::signInServerUnreachable;
    } catch (...) {
        // Whatever else is thrown inside the try block is also told to the user as a service that
        // was not reached.
        failure = &widgets::UiTexts::signInServerUnreachable;
    }
    // Stands before the first use of a member after the wait, for success and failure alike; up to
    // here only locals were touched.
    if (!self)
        co_return;
    // Without an e-mail there is nothing to sign in with, so a missing one marks each kind of
    // failure above.
    if (!email) {
        m_busy = false;
        m_error = failure;
        refreshLayouts();
        co_return;
    }
    // Said before the sign-in starts, because the new password is set whatever becomes of that.
    widgets::showTransientMessage(this, texts().resetPwDone());
    const SignInCall call = scope.read(signInCallProvider);
    QCoro::Task<> signingIn = call(*email, password);
    co_await std::move(signingIn);
    // Signing in may take this page away, so the pointer is checked a second time.
    if (!self)
        co_return;
    m_busy = false;
    refreshLayouts();
}

} // namespace quillora::sign_in

/*
 * Holds the values of the sign-in form and carries out the sign-in. A setter stores its value and
 * calls refreshLayouts(), and the layouts read the state back from here, so they stay in step.
 * submit() validates the current layout and starts signIn(), which first turns an identifier
 * without an @ into an e-mail through resolve(). The outcome arrives separately, through the
 * watched snapshot, which may also start askCode(). The screen can be destroyed while a coroutine
 * waits, so each one keeps a QPointer to it and checks that before touching members again.
 */
#include "features/sign_in/presentation/sign_in_screen.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "features/sign_in/data/saved_login_store.h"
#include "features/sign_in/presentation/second_step_prompt.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "features/sign_in/presentation/sign_in_mobile.h"
#include "features/sign_in/presentation/sign_in_wide.h"

#include <QApplication>
#include <QEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

SignInScreen::SignInScreen(Navigate navigate, QWidget* parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
{
    setObjectName(u"sign_in_screen"_s);
    state::watch(this, signInSnapshotProvider, [this](const SignInSnapshot& snapshot) {
        m_snapshot = snapshot;
        refreshLayouts();
        // The flag is set here rather than in askCode(), so a second snapshot arriving before the
        // timer fires does not schedule another prompt.
        if (snapshot.secondStep && !m_askingCode) {
            m_askingCode = true;
            // Not inside the watch callback: the prompt opens once control is back in the event loop.
            QTimer::singleShot(0, this, [this] { async::run(askCode(), u"sign-in code"_s); });
        }
    });
    m_adaptive = new adaptive::AdaptiveScreen([this] { return std::make_unique<SignInMobile>(*this); },
        [this] { return std::make_unique<SignInWide>(*this); }, this);
    // Slots run in the order they were connected: the layouts are filled first, and the focus is
    // set later from the event loop.
    connect(m_adaptive, &adaptive::AdaptiveScreen::shapeChanged, this, &SignInScreen::refreshLayouts);
    // Once the layout is in place, typing goes to the identifier field unless the user is already in the form.
    connect(m_adaptive, &adaptive::AdaptiveScreen::shapeChanged, this,
        [this] { QTimer::singleShot(0, this, &SignInScreen::focusIdentifier); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_adaptive);
    async::run(readSavedLogin(), u"remembered sign-in"_s);
}

SignInScreen::~SignInScreen() = default;

const l10n::AppLocalizations& SignInScreen::texts() const
{
    return widgets::uiTexts();
}

void SignInScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshLayouts();
    QWidget::changeEvent(event);
}

void SignInScreen::focusIdentifier()
{
    // A focused widget of this screen that is no longer visible does not count, so the focus can
    // move to the layout now shown.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && focused->isVisible())
        return;
    if (QWidget* shown = currentLayout())
        if (auto* field = shown->findChild<QWidget*>(u"email_field"_s))
            if (auto* input = field->findChild<QLineEdit*>())
                input->setFocus(Qt::OtherFocusReason);
}

bool SignInScreen::busy() const
{
    // m_submitting is left out: it guards submit() but does not make the widgets look busy.
    return m_snapshot.phase == SignInSnapshot::Phase::loading || m_resolving;
}

QString SignInScreen::errorText() const
{
    // The error shows only in the signed-out phase, so the message of a failed attempt disappears
    // while the next one is loading.
    if (m_snapshot.phase != SignInSnapshot::Phase::signedOut || !m_snapshot.error)
        return {};
    return errors::FriendlyError::from(m_snapshot.error, texts()).oneLine();
}

QString SignInScreen::identifierError(const QString& text, const l10n::AppLocalizations& texts)
{
    return text.trimmed().isEmpty() ? texts.signInIdentifierRequired() : QString();
}

QString SignInScreen::passwordError(const QString& text, const l10n::AppLocalizations& texts)
{
    // Counts UTF-16 units without trimming, so spaces count: five characters are refused and six
    // pass.
    return text.size() < 6 ? texts.signInPasswordTooShort() : QString();
}

QWidget* SignInScreen::currentLayout() const
{
    return m_adaptive ? m_adaptive->current() : nullptr;
}

void SignInScreen::refreshLayouts()
{
    // m_adaptive is null until the constructor has created it, and a snapshot may come before
    // that.
    if (!m_adaptive)
        return;
    // Goes through all the layouts that are direct children, not just the current one. The cast is
    // dynamic because SignInLayout is not a QObject and findChildren() cannot search for it.
    for (auto* layout : m_adaptive->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* shown = dynamic_cast<SignInLayout*>(layout))
            shown->refresh();
    Q_EMIT changed();
}

void SignInScreen::setIdentifier(const QString& identifier)
{
    m_identifier = identifier;
    refreshLayouts();
}

void SignInScreen::setPassword(const QString& password)
{
    m_password = password;
    refreshLayouts();
}

void SignInScreen::setRemember(bool remember)
{
    m_remember = remember;
    refreshLayouts();
}

void SignInScreen::toggleObscure()
{
    m_obscure = !m_obscure;
    refreshLayouts();
}

QCoro::Task<> SignInScreen::readSavedLogin()
{
    QPointer<SignInScreen> self(this);
    const std::optional<SavedLoginStore::SavedLogin> saved = co_await SavedLoginStore::read();
    if (!self || !saved)
        co_return;
    m_identifier = saved->identifier;
    m_password = saved->password;
    // signIn() saves a login only with the box ticked, so finding one ticks it again.
    m_remember = true;
    refreshLayouts();
}

void SignInScreen::submit()
{
    // busy() covers the resolution and the loading phase; m_submitting also covers the moments
    // between them, when neither is set.
    if (busy() || m_submitting)
        return;
    auto* layout = dynamic_cast<SignInLayout*>(currentLayout());
    if (layout && !layout->validate())
        return;
    async::run(signIn(), u"sign-in"_s);
}

QCoro::Task<std::optional<QString>> SignInScreen::resolve(QString identifier)
{
    QPointer<SignInScreen> self(this);
    const std::shared_ptr<product::ProductServiceClient> service
        = state::scopeFor(this).read(product::productServiceClientProvider);
    // Makes busy() true for the length of the request; the refresh passes that on to the layouts.
    m_resolving = true;
    refreshLayouts();
    std::optional<QString> email;
    QString failure;
    try {
        const QJsonObject body {{u"identifier"_s, identifier}};
        QCoro::Task<QJsonValue> asking = service->post(u"/auth/resolve-login"_s, body);
        const QJsonValue answer = co_await std::move(asking);
        // An answer that is not an object becomes an empty one, so a missing or non-text e-mail
        // ends in the failure branch instead of throwing.
        const QJsonValue value = answer.toObject().value(u"email"_s);
        if (value.isString())
            email = value.toString();
        else
            failure = texts().signInServerUnreachable();
    } catch (const product::ProductServiceException&) {
        failure = texts().signInNoAccountForIdentifier();
    } catch (...) {
        failure = texts().signInServerUnreachable();
    }
    if (!self)
        co_return std::nullopt;
    // Cleared before the message appears, so the form is usable again by then.
    m_resolving = false;
    refreshLayouts();
    if (!failure.isEmpty())
        widgets::showTransientMessage(this, failure);
    co_return email;
}

QCoro::Task<> SignInScreen::signIn()
{
    QPointer<SignInScreen> self(this);
    // Taken while the screen surely exists, because the scope is still needed after the sign-in,
    // when the screen may be gone.
    state::ProviderScope& scope = state::scopeFor(this);
    m_submitting = true;
    const QString identifier = m_identifier.trimmed();
    QString email = identifier;
    if (!identifier.contains(u'@')) {
        QCoro::Task<std::optional<QString>> resolving = resolve(identifier);
        const std::optional<QString> resolved = co_await std::move(resolving);
        if (!self)
            co_return;
        if (!resolved) {
            m_submitting = false;
            co_return;
        }
        email = *resolved;
    }
    // Copies, so that what is saved below is what was sent, even if the fields change meanwhile.
    const QString password = m_password;
    const bool remember = m_remember;
    const SignInCall call = scope.read(signInCallProvider);
    QCoro::Task<> signingIn = call(email, password);
    co_await std::move(signingIn);
    if (self)
        m_submitting = false;
    // A successful sign-in may already have taken the screen away: what is remembered does not depend on it.
    // The password was right when the account only waits for its authenticator code.
    const SignInSnapshot outcome = scope.read(signInSnapshotProvider);
    if (outcome.phase == SignInSnapshot::Phase::signedOut && !outcome.secondStep)
        co_return;
    // Saves the identifier as typed, not the resolved e-mail, so the form is filled in later with
    // what the user knows. With the box unticked, a login stored earlier is removed.
    if (remember)
        co_await SavedLoginStore::save(identifier, password);
    else
        co_await SavedLoginStore::clear();
}

QCoro::Task<> SignInScreen::askCode()
{
    QPointer<SignInScreen> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    const SecondStepCall verify = scope.read(secondStepCallProvider);
    QCoro::Task<bool> asking = askSecondStep(this, verify);
    const bool accepted = co_await std::move(asking);
    // From here on a new snapshot asking for the second step may open another prompt.
    if (self)
        m_askingCode = false;
    if (accepted)
        co_return;
    // Without an accepted code the first step's session is ended, so the account is not left half
    // signed in.
    const SignOutCall signOut = scope.read(signOutCallProvider);
    QCoro::Task<> leaving = signOut();
    co_await std::move(leaving);
}

void SignInScreen::openReset()
{
    if (busy())
        return;
    // The trimmed identifier goes along, so the reset page can receive what was already typed.
    if (m_navigate)
        m_navigate(u"/reset-password"_s, m_identifier.trimmed());
}

void SignInScreen::createAccount()
{
    if (m_navigate)
        m_navigate(u"/sign-up"_s, {});
}

} // namespace quillora::sign_in

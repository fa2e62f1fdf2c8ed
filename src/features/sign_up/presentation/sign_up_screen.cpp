/*
 * Keeps the state of a sign-up and carries it out, while the layouts only display that state and
 * call the actions. Most actions change a member and then run refreshLayouts, which updates the
 * layouts and emits changed. Submitting checks the form and the consent, then starts a coroutine
 * that takes one of several routes depending on the account kind. A failure on the way ends as
 * text in m_error, which the layouts show on the next refresh.
 */
#include "features/sign_up/presentation/sign_up_screen.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/state/watch.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/legal/data/legal_repository.h"
#include "features/sign_in/presentation/sign_in_port.h"
#include "features/sign_up/data/sign_up_service.h"
#include "features/sign_up/domain/sign_up_errors.h"
#include "features/sign_up/domain/sign_up_rules.h"
#include "features/sign_up/presentation/sign_up_mobile.h"
#include "features/sign_up/presentation/sign_up_wide.h"
#include "l10n/catalogues.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

namespace {

// Records the acceptance of every current legal document; a failure shows nothing.
QCoro::Task<> recordConsent(state::ProviderScope& scope)
{
    // By now the account exists and the user is signed in. An exception let out of here would
    // reach the handler in submitting and present a completed sign-up as failed.
    try {
        const std::shared_ptr<const legal::LegalRepository> repository = scope.read(legal::legalRepositoryProvider);
        const auto documents = scope.read(legal::legalDocumentsProvider);
        QCoro::Task<> accept = repository->accept(documents);
        co_await std::move(accept);
    } catch (...) {
    }
}

} // namespace

SignUpScreen::SignUpScreen(std::optional<auth::AccountKind> kind, Navigate navigate, QWidget* parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_texts(l10n::l10nFor())
    , m_kind(kind)
{
    setObjectName(u"sign_up_screen"_s);
    // m_texts is already filled in the initialiser list, because a layout may read it as soon as
    // it is built. Should this callback run before m_adaptive is assigned, refreshLayouts simply
    // returns.
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        m_texts = l10n::lookupAppLocalizations(locale);
        refreshLayouts();
    });
    m_adaptive = new adaptive::AdaptiveScreen([this] { return std::make_unique<SignUpMobile>(*this); },
        [this] { return std::make_unique<SignUpWide>(*this); }, this);
    // A change of shape can bring in another layout, which then has to catch up with the current
    // state.
    connect(m_adaptive, &adaptive::AdaptiveScreen::shapeChanged, this, &SignUpScreen::refreshLayouts);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_adaptive);
}

SignUpScreen::~SignUpScreen() = default;

QList<Field> SignUpScreen::fields() const
{
    // The list depends on the entered values as well as the kind, so it is computed on each call
    // and not stored.
    return m_kind ? fieldsFor(*m_kind, m_values) : QList<Field>();
}

QWidget* SignUpScreen::currentLayout() const
{
    return m_adaptive ? m_adaptive->current() : nullptr;
}

void SignUpScreen::refreshLayouts()
{
    if (!m_adaptive)
        return;
    // Each direct child that is a layout is refreshed, shown or not, so none is left with old
    // state. SignUpLayout is not a QObject type, hence the search for widgets followed by a
    // dynamic_cast.
    for (auto* layout : m_adaptive->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* shown = dynamic_cast<SignUpLayout*>(layout))
            shown->refresh();
    Q_EMIT changed();
}

// Typing only emits changed. Unlike the other setters it leaves the layouts alone, so the form is
// not refilled at each keystroke.
void SignUpScreen::setText(Field field, const QString& text)
{
    valueOf(m_values, field) = text;
    Q_EMIT changed();
}

void SignUpScreen::setSchoolRole(const QString& code)
{
    // An empty code falls back to the principal role, so this setter never stores an empty one.
    m_values.schoolRole = code.isEmpty() ? u"principal"_s : code;
    refreshLayouts();
}

void SignUpScreen::setOrgType(const QString& code)
{
    m_values.orgType = code.isEmpty() ? u"company"_s : code;
    refreshLayouts();
}

void SignUpScreen::setAlsoPrincipal(bool on)
{
    m_values.alsoPrincipal = on;
    refreshLayouts();
}

void SignUpScreen::toggleObscured(Field field)
{
    // remove returns true when the field was in the set, so one call both tests and hides again;
    // otherwise the field is added. The set holds the revealed fields, which makes an empty set
    // mean that all are obscured.
    if (!m_shownPasswords.remove(int(field)))
        m_shownPasswords.insert(int(field));
    refreshLayouts();
}

void SignUpScreen::chooseKind(auth::AccountKind kind)
{
    m_kind = kind;
    m_step = Step::details;
    m_error.clear();
    refreshLayouts();
}

// The kind and the typed values stay, so returning to the form loses nothing. Code that asks
// whether the form is showing must therefore look at the step and not only at the kind.
void SignUpScreen::back()
{
    m_step = Step::choose;
    m_error.clear();
    refreshLayouts();
}

void SignUpScreen::setConsent(bool accepted)
{
    m_consentAccepted = accepted;
    refreshLayouts();
}

void SignUpScreen::goToSignIn()
{
    if (m_navigate)
        m_navigate(u"/sign-in"_s, {});
}

// The order matters: the field rules come first, and the consent prompt appears only once they
// pass. The busy check refuses a second submission while one is still running.
void SignUpScreen::submit()
{
    auto* layout = dynamic_cast<SignUpLayout*>(currentLayout());
    if (m_busy || !m_kind || m_step != Step::details || !layout)
        return;
    if (!layout->validate())
        return;
    if (!m_consentAccepted) {
        m_consentPrompt = true;
        refreshLayouts();
        return;
    }
    async::run(submitting(), u"sign-up"_s);
}

// The screen can be destroyed during any co_await. What is needed later is therefore copied into
// locals first, and members are touched after a wait only once self has been checked. The provider
// scope is held by reference and used even after the screen is gone, so it must outlive this
// coroutine.
QCoro::Task<> SignUpScreen::submitting()
{
    QPointer<SignUpScreen> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    const SignUpService service(scope.read(product::productServiceClientProvider));
    const auth::AccountKind kind = *m_kind;
    const SignUpValues values = m_values;
    const std::shared_ptr<const l10n::AppLocalizations> texts = m_texts;
    // Set before the first wait, so a second click already finds the screen busy.
    m_busy = true;
    m_error.clear();
    refreshLayouts();

    QString failure;
    // A value here means the account exists but still needs a sign-in. Parents and organisations
    // leave it empty, since their route reports by itself whether a session was opened.
    std::optional<QString> signInEmail;
    try {
        if (kind == auth::AccountKind::student || kind == auth::AccountKind::staff) {
            const bool staff = kind == auth::AccountKind::staff;
            // Only refusals by the service are translated here, with wording for staff or
            // students; other exceptions pass on to the outer handler.
            try {
                QString path = staff ? u"/staff/signup"_s : u"/student/signup"_s;
                QJsonObject body = staff ? staffSignUpBody(values) : studentSignUpBody(values);
                QCoro::Task<QString> claim = service.claim(std::move(path), std::move(body));
                signInEmail = co_await std::move(claim);
            } catch (const product::ProductServiceException& refused) {
                throw SignUpFailure(
                    staff ? staffErrorText(refused.code(), *texts) : studentErrorText(refused.code(), *texts));
            }
        } else {
            QJsonObject metadata = signUpMetadata(kind, values);
            if (kind == auth::AccountKind::parent) {
                // The number is checked before anything is created, so a number in use stops the
                // sign-up with no account made. The same trimmed text is checked and stored: "
                // 0123 " becomes "0123" in both places.
                QCoro::Task<bool> check = service.phoneAvailable(values.phone.trimmed());
                const bool available = co_await std::move(check);
                if (!self)
                    co_return;
                if (!available)
                    throw SignUpFailure(texts->signUpErrorPhoneInUse());
                metadata.insert(u"parent_phone"_s, values.phone.trimmed());
            }
            if (kind == auth::AccountKind::school) {
                try {
                    QJsonObject body = schoolSignUpBody(values);
                    QCoro::Task<> registering = service.registerSchool(std::move(body));
                    co_await std::move(registering);
                } catch (const product::ProductServiceException& refused) {
                    throw SignUpFailure(schoolErrorText(refused.code(), *texts));
                }
                signInEmail = values.email.trimmed();
            } else {
                const std::shared_ptr<auth::AuthRepository> repository = scope.read(auth::authRepositoryProvider);
                QCoro::Task<bool> signingUp = repository->signUp(metadata, values.email, values.name, values.password);
                const bool signedIn = co_await std::move(signingUp);
                if (!self)
                    co_return;
                // With a session open the consent can be recorded at once. Without one the layouts
                // switch to the confirmation panel.
                if (signedIn) {
                    QCoro::Task<> consent = recordConsent(scope);
                    co_await std::move(consent);
                } else
                    m_awaitingConfirmation = true;
            }
        }
        if (!self)
            co_return;
        if (signInEmail) {
            const sign_in::SignInCall signIn = scope.read(sign_in::signInCallProvider);
            QCoro::Task<> signingIn = signIn(*signInEmail, values.password);
            co_await std::move(signingIn);
            // The new account's consent is recorded even when signing in already took the screen away.
            QCoro::Task<> consent = recordConsent(scope);
            co_await std::move(consent);
        }
    } catch (...) {
        // The message goes into a local because the screen may no longer exist; the copied texts
        // are still valid.
        failure = friendlySignUpError(std::current_exception(), *texts);
    }
    if (!self)
        co_return;
    // Success and failure both arrive here. After a success the text is empty, which also clears
    // the error box.
    m_busy = false;
    m_error = failure;
    refreshLayouts();
}

} // namespace quillora::sign_up

/*
 * Builds what sign-in tests run on: provider scopes with chosen overrides, an in-memory secure
 * storage, and helpers that show a page and read its fields. backendScope sends the sign-in
 * through a real client to a FakeBackend, for which sessionBody makes a matching answer. makeScope
 * replaces the sign-in call instead: the call records its arguments in a FakeSignIn and writes the
 * outcome to fakeSnapshotProvider, which the overridden signInSnapshotProvider watches. The page
 * thus learns the result as a change of snapshot. windowWith shows a page, and fieldOf and
 * fieldError find its parts by object name.
 */
#pragma once

#include "support/fake_backend.h"

#include "core/async/run_task.h"
#include "core/localization/language_providers.h"
#include "core/platform/engine_access.h"
#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/sign_in/presentation/sign_in_port.h"
#include "quillora/engine/channels.h"
#include "quillora/engine/messenger.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace sign_in_test {

using namespace Qt::StringLiterals;
namespace state = quillora::state;
namespace sign_in = quillora::sign_in;
namespace engine = quillora::engine;

// A session of the auth service for the user "u1" with `email`, as the sign-in answers it.
inline QByteArray sessionBody(const QString& email)
{
    // The parts of a JWT are base64url without padding, so the trailing '=' signs are left out.
    const auto base64Url = [](const QByteArray& data) {
        return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The expiry lies 3600 seconds after the moment of the call and agrees with expires_in below.
    const QJsonObject claims {{u"sub"_s, u"u1"_s}, {u"exp"_s, QDateTime::currentSecsSinceEpoch() + 3600}};
    // Three parts joined by dots give the shape of a JWT. The last one is a fixed text, not
    // computed from the other two, so the token suits only readers that do not verify the
    // signature.
    const QString access = QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.'
        + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln");
    const QJsonObject user {{u"id"_s, u"u1"_s}, {u"email"_s, email}};
    return QJsonDocument(QJsonObject {{u"access_token"_s, access}, {u"token_type"_s, u"bearer"_s},
                             {u"expires_in"_s, 3600}, {u"refresh_token"_s, u"r1"_s}, {u"user"_s, user}})
        .toJson(QJsonDocument::Compact);
}

// A scope whose sign-in runs through a real backend client and product service client against `backend`,
// with the device in English.
inline std::unique_ptr<state::ProviderScope> backendScope(const FakeBackend& backend)
{
    // Each call makes its own in-memory session store, so no session carries over from one scope
    // to the next.
    auto client = std::make_shared<quillora::session::BackendClient>(
        quillora::session::BackendConfig {backend.url(), u"public-key"_s},
        std::make_shared<quillora::session::InMemorySessionStore>(),
        quillora::session::AuthOptions {.autoRefreshToken = false});
    // Initialisation runs here, before the overrides hand the client to the providers.
    quillora::async::runTask(client->initialize());
    std::vector<state::Override> overrides;
    overrides.push_back(quillora::session::backendClientProvider.overrideWithValue(client));
    overrides.push_back(quillora::product::productServiceClientProvider.overrideWithValue(
        std::make_shared<quillora::product::HttpProductServiceClient>(
            quillora::product::ProductServiceConfig {backend.url()})));
    overrides.push_back(
        quillora::l10n::deviceLocaleReaderProvider.overrideWithValue([] { return QLocale(QLocale::English); }));
    return std::make_unique<state::ProviderScope>(std::move(overrides));
}

// The secure-storage plug-in, keeping its values in memory; `failing` answers every call with an error.
class FakeSecureStorage : public engine::Messenger {
public:
    // Handlers are dropped, as this messenger answers calls but makes none itself.
    void setMethodHandler(const QString&, engine::MethodHandler) override { }
    bool hasHandler(const QString& channel) const override { return channel == engine::channels::secureStorage; }
    void invokeMethod(const QString& channel, const engine::MethodCall& call, engine::MethodReply reply) override
    {
        // This check comes first, so another channel gets notImplemented even while `failing` is
        // set.
        if (channel != engine::channels::secureStorage)
            return reply(engine::MethodResult::notImplemented());
        // A failing call returns before `values` is touched, so earlier entries are still there
        // once `failing` is cleared.
        if (failing)
            return reply(engine::MethodResult::error(u"unavailable"_s, u"No secret service"_s));
        const QString key = call.argument(u"key"_s).toString();
        if (call.method == u"write"_s)
            values.insert(key, call.argument(u"value"_s).toString());
        else if (call.method == u"delete"_s)
            values.remove(key);
        // Only a read of a stored key carries a value. A read of a missing key, a write, a delete
        // and an unknown method all succeed with an invalid QVariant.
        reply(engine::MethodResult::success(
            call.method == u"read"_s && values.contains(key) ? QVariant(values[key]) : QVariant()));
    }

    QHash<QString, QString> values;
    bool failing = false;
};

// The auth controller's sign-in as the pages see it: each call is recorded and ends with `outcome`.
struct FakeSignIn {
    struct Call {
        QString email;
        QString password;
    };
    QList<Call> calls;
    // Left at this default, a sign-in stays in the loading phase. The value is read at each call,
    // so a test may change it between two sign-ins.
    sign_in::SignInSnapshot outcome {sign_in::SignInSnapshot::Phase::loading, nullptr};
};

// Links the two sign-in overrides of makeScope: the call sets it, the snapshot provider watches
// it.
inline const auto fakeSnapshotProvider = state::value(sign_in::SignInSnapshot {}, state::keepAlive);

// A provider scope with the product's service at `service`, the sign-in call of `signIn`, the device in
// `language`, and the further `overrides`.
inline std::unique_ptr<state::ProviderScope> makeScope(FakeBackend& service, std::shared_ptr<FakeSignIn> signIn,
    QLocale::Language language, std::vector<state::Override> overrides = {})
{
    overrides.push_back(quillora::product::productServiceClientProvider.overrideWithValue(
        std::make_shared<quillora::product::HttpProductServiceClient>(
            quillora::product::ProductServiceConfig {service.url()})));
    // `language` is captured by value because the reader outlives this function.
    overrides.push_back(
        quillora::l10n::deviceLocaleReaderProvider.overrideWithValue([language] { return QLocale(language); }));
    overrides.push_back(
        sign_in::signInSnapshotProvider.overrideWith([](state::Ref& ref) { return ref.watch(fakeSnapshotProvider); }));
    // The shared pointer is copied into the call, so the test and the scope work on the same
    // record.
    overrides.push_back(sign_in::signInCallProvider.overrideWith([signIn](state::Ref& ref) -> sign_in::SignInCall {
        // A plain pointer to the scope: the returned call must not be used after the scope is
        // gone.
        state::ProviderScope* scope = &ref.scope();
        return [signIn, scope](QString email, QString password) -> QCoro::Task<> {
            signIn->calls.append({email, password});
            // Loading is set before the outcome, in the order a real sign-in passes through them.
            fakeSnapshotProvider.set(*scope, {sign_in::SignInSnapshot::Phase::loading, nullptr});
            fakeSnapshotProvider.set(*scope, signIn->outcome);
            // The body never suspends and a QCoro task starts at once, so the record and the
            // outcome are in place when the call returns. A co_await added above would make the
            // captures depend on the lambda object staying alive.
            co_return;
        };
    }));
    return std::make_unique<state::ProviderScope>(std::move(overrides));
}

// Loads the fonts from the folder compiled in as QUILLORA_TEST_ASSETS, then applies the light
// theme.
inline void setUpTheme()
{
    quillora::theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
    quillora::theme::applyTheme(quillora::theme::ThemeMode::light);
}

// A shown top-level window of a size holding `page`.
inline std::unique_ptr<QWidget> windowWith(QWidget* page, int width, int height)
{
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    // Without margins the page gets the full width and height asked for.
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the parent of `page`, so the page is deleted with the returned
    // window.
    layout->addWidget(page);
    window->resize(width, height);
    window->show();
    // A timeout only logs a warning; the window is still returned.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

// Where screen images are kept after the run.
inline QString artifactPath(const QString& name)
{
    const QString folder = QStringLiteral(QUILLORA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// The text field of a layout by its element key.
inline QLineEdit* fieldOf(const QWidget* layout, const QString& name)
{
    // The key names the outer field widget, and the line edit is searched for inside it. The
    // result is null when either is missing.
    const auto* field = layout->findChild<QWidget*>(name);
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

// The error line a field shows, or empty.
inline QString fieldError(const QWidget* layout, const QString& name)
{
    const auto* label = layout->findChild<QWidget*>(name)->findChild<QLabel*>(u"fieldError"_s);
    // isHidden asks about the label itself, not its ancestors, so an error is still read while a
    // parent is hidden.
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace sign_in_test

/*
 * Builds the application's router from a table of page factories, a redirect driven by the sign-in
 * status and a not-found page. The page and redirect closures are made before the router exists,
 * so they share a status holder and a weak router pointer that is filled in afterwards. A status
 * change is written to the holder and then refreshes the router, which makes the redirect judge by
 * the new status. The factories in the table are wrapped so that a page that throws becomes a
 * crash screen.
 */
#include "app/routes/app_routes.h"

#include "core/async/error_sink.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/route_not_found_screen.h"
#include "core/widgets/site_page_redirect.h"
#include "features/bootstrap/presentation/bootstrap_screen.h"
#include "features/home/presentation/home_shell.h"
#include "features/legal/presentation/consent_gate.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "features/public_site/presentation/public_pages.h"
#include "features/sign_in/presentation/reset_password_screen.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "features/sign_up/presentation/sign_up_screen.h"

#include <QPointer>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::routes {

namespace {

// Compares whole paths, so a longer path such as "/sign-in/x" does not count.
bool isSignInPage(const QString& path)
{
    return path == u"/sign-in" || path == u"/sign-up" || path == u"/reset-password";
}

// The status the redirect reads, kept current by the router's provider.
struct StatusHolder {
    SignInStatus status = SignInStatus::loading;
};

std::unique_ptr<QWidget> notFound(const QPointer<router::Router>& router, const QString& location)
{
    // The callback holds its own weak pointer, so it does nothing once the router is gone.
    return std::make_unique<widgets::RouteNotFoundScreen>(
        [router] {
            if (router)
                router->go(u"/"_s);
        },
        location);
}

// Navigation by location for the pages that move on by themselves.
sign_in::Navigate goWith(const std::shared_ptr<QPointer<router::Router>>& router)
{
    // Captures the shared holder and not the pointer's present value, so the router is looked up
    // at the moment of navigation.
    return [router](const QString& location, const QVariant& extra) {
        if (*router)
            (*router)->go(location, extra);
    };
}

std::unique_ptr<QWidget> legalPage(const QPointer<router::Router>& router, const router::RouteState& state)
{
    // Decided once while the page is built, so the arrow shown and the action behind it agree;
    // with nothing to pop, the arrow leads to "/".
    const bool back = router && router->canPop();
    return std::make_unique<legal::LegalDocumentScreen>(
        legal::legalDocumentKindForRoute(state.pathParameters.value(u"document"_s)),
        back ? legal::LegalDocumentScreen::Arrow::back : legal::LegalDocumentScreen::Arrow::goHome, [router, back] {
            if (router && back)
                router->pop();
            else if (router)
                router->go(u"/"_s);
        });
}

// A public page inside its site-path holder.
router::PageFactory sitePage(const std::shared_ptr<QPointer<router::Router>>& router, QString sitePath,
    std::unique_ptr<public_site::PublicPage> (*make)(public_site::Go))
{
    // The site path is separate from the route: the "/landing" route passes "/" here.
    return guardedPage([router, sitePath, make](const router::RouteState&) -> std::unique_ptr<QWidget> {
        return std::make_unique<widgets::SitePageRedirect>(sitePath, make([router](const QString& location) {
            if (*router)
                (*router)->go(location);
        }));
    });
}

} // namespace

router::PageFactory guardedPage(router::PageFactory factory)
{
    // Covers only the building of the page; an exception thrown later by the finished widget does
    // not pass through here.
    return [factory = std::move(factory)](const router::RouteState& state) -> std::unique_ptr<QWidget> {
        try {
            return factory(state);
        } catch (...) {
            // Taken inside the handler, where the exception is still current; the pointer keeps it
            // alive for both the report and the screen's text.
            const std::exception_ptr error = std::current_exception();
            async::reportError(error, u"screen "_s + state.location);
            return std::make_unique<widgets::AppCrashScreen>(async::describeException(error));
        }
    };
}

std::optional<QString> appRedirect(SignInStatus status, const QString& path)
{
    // Tested before the status, so these pages open even when signed out. The prefix ends in a
    // slash, so "/legal" alone is judged like other paths.
    if (path.startsWith(u"/legal/"))
        return std::nullopt;
    switch (status) {
    case SignInStatus::loading:
        return std::nullopt;
    case SignInStatus::signedOut:
        // Signed out, "/home" leads to "/sign-in", which itself yields none, so the redirect does
        // not chase its own target.
        return isSignInPage(path) ? std::nullopt : std::optional(u"/sign-in"_s);
    case SignInStatus::signedIn:
        // "/home" is not among the redirected paths, so the target stays put here too.
        return isSignInPage(path) || path == u"/" ? std::optional(u"/home"_s) : std::nullopt;
    }
    // Each named status has returned above; this answers for a value outside the enumeration.
    return std::nullopt;
}

const state::Provider<std::shared_ptr<router::Router>> routerProvider = state::provider(
    [](state::Ref& ref) {
        const auto holder = std::make_shared<StatusHolder>();
        // Supplies the starting status only; later ones arrive through the listener below.
        holder->status = ref.read(signInStatusProvider);
        // Empty until the router is made below. It is weak because the router holds the closures
        // that hold this pointer, and an owning pointer would close a cycle that never frees the
        // router.
        const auto self = std::make_shared<QPointer<router::Router>>();
        // Pages that come with the sign-in and the home shell show the not-found page until they exist.
        const router::PageFactory pending
            = [self](const router::RouteState& state) { return notFound(*self, state.location); };
        QList<router::Route> table {
            {u"/"_s, guardedPage([](const router::RouteState&) -> std::unique_ptr<QWidget> {
                 // Stays on screen while the status is loading; after that the redirect leads "/"
                 // to "/home" or "/sign-in".
                 return std::make_unique<bootstrap::BootstrapScreen>();
             })},
            {u"/landing"_s, sitePage(self, u"/"_s, &public_site::makeLandingPage)},
            {u"/about"_s, sitePage(self, u"/about"_s, &public_site::makeAboutPage)},
            {u"/contact"_s, sitePage(self, u"/contact"_s, &public_site::makeContactPage)},
            {u"/sign-in"_s, guardedPage([self](const router::RouteState&) -> std::unique_ptr<QWidget> {
                 return std::make_unique<sign_in::SignInScreen>(goWith(self));
             })},
            {u"/reset-password"_s, guardedPage([self](const router::RouteState& state) -> std::unique_ptr<QWidget> {
                 // The login is optional: an extra of another type, or no extra, opens the screen
                 // without one.
                 const std::optional<QString> login = state.extra.typeId() == QMetaType::QString
                     ? std::optional(state.extra.toString())
                     : std::nullopt;
                 return std::make_unique<sign_in::ResetPasswordScreen>(login, goWith(self));
             })},
            {u"/sign-up"_s, guardedPage([self](const router::RouteState& state) -> std::unique_ptr<QWidget> {
                 // An empty value and a missing parameter are treated alike, both as no kind.
                 const QString kind = state.queryParameters.value(u"kind"_s);
                 return std::make_unique<sign_up::SignUpScreen>(
                     auth::tryParseAccountKind(kind.isEmpty() ? std::nullopt : std::optional(kind)), goWith(self));
             })},
            {u"/legal/:document"_s,
                guardedPage([self](const router::RouteState& state) { return legalPage(*self, state); })},
            {u"/home"_s, guardedPage([](const router::RouteState&) -> std::unique_ptr<QWidget> {
                 // The gate receives a factory, so the home shell is built when the gate calls it
                 // and not together with the route's page.
                 return std::make_unique<legal::ConsentGate>([] { return std::make_unique<home::HomeShell>(); });
             })},
        };
        router::RouterOptions options;
        options.redirect
            = [holder](const router::RouteState& state) { return appRedirect(holder->status, state.path); };
        options.errorPage = pending;
        auto made = std::make_shared<router::Router>(std::move(table), std::move(options));
        *self = made.get();
        // The holder must change before the refresh, because the redirect reads the status from
        // it.
        ref.listen(signInStatusProvider, [holder, self](const SignInStatus& status) {
            holder->status = status;
            if (*self)
                (*self)->refresh();
        });
        return made;
    },
    state::keepAlive);

} // namespace quillora::routes

/*
 * Runs the root app through a ProviderScope and checks what a person would meet: where the router
 * ends up for each sign-in status, what the menu bar offers, and how theme, text scale and window
 * width change the look. Tests set a provider on the scope, or trigger a menu action or key, then
 * read the result back from the router, the bar or a widget. The app and the screen are given no
 * scope as an argument, yet they follow it, so the scope is declared before them and, being a
 * local, outlives them.
 */
#include "app/root/desktop_menu_bar.h"
#include "app/root/quillora_app.h"
#include "app/routes/app_routes.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/router/router.h"
#include "core/router/router_view.h"
#include "core/state/provider_scope.h"
#include "core/theme/metrics.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/route_not_found_screen.h"
#include "features/bootstrap/presentation/bootstrap_screen.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using quillora::routes::SignInStatus;
namespace routes = quillora::routes;
namespace state = quillora::state;

namespace {

// With no index the result is the titles on the bar itself; with one, the entries of that menu, in
// display order. The index must name an existing action that has a menu, since neither is checked.
QStringList menuTexts(QMenuBar* bar, int menu = -1)
{
    QStringList texts;
    const QList<QAction*> actions = menu < 0 ? bar->actions() : bar->actions().at(menu)->menu()->actions();
    for (QAction* action : actions)
        texts.append(action->text());
    return texts;
}

} // namespace

// Qt Test calls each private slot as a test, and one with a matching _data slot once per row.
// State kept in a scope starts afresh each time, because the tests build their own.
class AppShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the status, the address asked for and the address the router must then
    // report. Signed out, /home leads to /sign-in while /sign-up stays; signed in, /sign-up leads
    // to /home.
    void redirects_data()
    {
        QTest::addColumn<SignInStatus>("status");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("signed out at /") << SignInStatus::signedOut << u"/"_s << u"/sign-in"_s;
        QTest::newRow("signed out at landing") << SignInStatus::signedOut << u"/landing"_s << u"/sign-in"_s;
        QTest::newRow("signed out at home") << SignInStatus::signedOut << u"/home"_s << u"/sign-in"_s;
        QTest::newRow("signed out, sign-up stays") << SignInStatus::signedOut << u"/sign-up"_s << u"/sign-up"_s;
        QTest::newRow("legal never moves") << SignInStatus::signedOut << u"/legal/unknown"_s << u"/legal/unknown"_s;
        // The query must neither hide that this is the sign-up page nor be carried over to /home.
        QTest::newRow("signed in on sign-up with a query")
            << SignInStatus::signedIn << u"/sign-up?kind=Parent"_s << u"/home"_s;
        QTest::newRow("signed in at /") << SignInStatus::signedIn << u"/"_s << u"/home"_s;
        QTest::newRow("signed in, about stays") << SignInStatus::signedIn << u"/about"_s << u"/about"_s;
        // While the status is still loading nobody can be sent anywhere yet, so the address asked
        // for must stand, even /home.
        QTest::newRow("loading moves nothing") << SignInStatus::loading << u"/home"_s << u"/home"_s;
        QTest::newRow("loading keeps the bootstrap") << SignInStatus::loading << u"/"_s << u"/"_s;
    }
    void redirects()
    {
        QFETCH(SignInStatus, status);
        QFETCH(QString, location);
        QFETCH(QString, arrives);
        state::ProviderScope scope;
        // Set before the router is first read, so that go() is judged under this status and not
        // under the initial one.
        routes::signInStatusProvider.set(scope, status);
        const auto router = scope.read(routes::routerProvider);
        router->go(location);
        QCOMPARE(router->location(), arrives);
    }

    // No go() is called here: the router must react to the provider by itself, from / to /sign-in
    // and then to /home.
    void theStatusChangeMovesTheCurrentPage()
    {
        state::ProviderScope scope;
        const auto router = scope.read(routes::routerProvider);
        QCOMPARE(router->location(), u"/"_s);
        routes::signInStatusProvider.set(scope, SignInStatus::signedOut);
        QCOMPARE(router->location(), u"/sign-in"_s);
        routes::signInStatusProvider.set(scope, SignInStatus::signedIn);
        QCOMPARE(router->location(), u"/home"_s);
    }

    void unknownAddressShowsNotFoundWithItsAddress()
    {
        state::ProviderScope scope;
        quillora::app::QuilloraApp app;
        const auto router = scope.read(routes::routerProvider);
        router->go(u"/nowhere?x=1"_s);
        auto* page = qobject_cast<quillora::widgets::RouteNotFoundScreen*>(app.routerView()->currentPage());
        QVERIFY(page);
        // The whole address is kept, query included, so the page can show exactly what was asked
        // for.
        QCOMPARE(page->location(), u"/nowhere?x=1"_s);
    }

    // Menus are reached by position (0 File, 1 View, 2 Help) because their titles change with the
    // language. They are looked up again from the bar each time, since a change of status rebuilds
    // it and an older pointer may be gone.
    void menuBarFollowsSignInAndLanguage()
    {
        state::ProviderScope scope;
        quillora::app::QuilloraApp app;
        QMenuBar* bar = app.menuBar()->menuBar();
        QCOMPARE(menuTexts(bar), (QStringList {u"File"_s, u"View"_s, u"Help"_s}));
        QCOMPARE(menuTexts(bar, 0), QStringList {u"Quit Quillora"_s});
        routes::signInStatusProvider.set(scope, SignInStatus::signedIn);
        QCOMPARE(menuTexts(bar, 0), (QStringList {u"Sign out"_s, u"Quit Quillora"_s}));
        QCOMPARE(menuTexts(bar, 1), (QStringList {u"Switch light and dark"_s, u"English"_s, u"Français"_s}));
        QCOMPARE(
            menuTexts(bar, 2), (QStringList {u"Privacy policy"_s, u"Terms and conditions"_s, u"What we collect"_s}));

        bar->actions().at(1)->menu()->actions().at(2)->trigger();
        // The new language does not have to arrive within trigger(), so this waits for it; the
        // sign-in change above must show at once.
        QTRY_COMPARE(menuTexts(bar), (QStringList {u"Fichier"_s, u"Affichage"_s, u"Aide"_s}));
        // A language is listed under its own name, so English stays readable to someone who
        // switched to French by mistake.
        QCOMPARE(menuTexts(bar, 1).at(1), u"English"_s);
        // The screen kit's texts follow the same switch.
        QCOMPARE(quillora::widgets::uiTexts().commonCancel(), u"Annuler"_s);

        bar->actions().at(2)->menu()->actions().at(1)->trigger();
        QCOMPARE(scope.read(routes::routerProvider)->location(), u"/legal/terms"_s);
        bar->actions().at(2)->menu()->actions().at(2)->trigger();
        QCOMPARE(scope.read(routes::routerProvider)->location(), u"/legal/data_collection"_s);
        // Goes back to English, which shows that the switch works in both directions.
        bar->actions().at(1)->menu()->actions().at(1)->trigger();
        QTRY_COMPARE(quillora::widgets::uiTexts().commonCancel(), u"Cancel"_s);
    }

    void aMenuOutlivesTheActionThatRebuiltTheBar()
    {
        state::ProviderScope scope;
        quillora::app::QuilloraApp app;
        QMenuBar* bar = app.menuBar()->menuBar();
        routes::signInStatusProvider.set(scope, SignInStatus::signedIn);
        // QPointer turns null when the menu is destroyed, so it can tell a menu still alive from
        // one deleted without touching freed memory.
        const QPointer<QMenu> file = bar->actions().at(0)->menu();
        QAction* signOut = file->actions().at(0);
        // Qt goes on using the menu after its action has run: signing out there must not take it away at once.
        bool kept = false;
        connect(signOut, &QAction::triggered, this, [&] {
            routes::signInStatusProvider.set(scope, SignInStatus::signedOut);
            // Read straight after the status change, while the action's signal is still being
            // delivered. As kept starts out false, the test also fails if this handler never runs.
            kept = !file.isNull();
        });
        signOut->trigger();
        QVERIFY(kept);
        QCOMPARE(menuTexts(bar, 0), QStringList {u"Quit Quillora"_s});
        // The bar already shows its new entries while the old menu may still exist. Waiting here
        // lets the event loop run, and the old menu must then go rather than pile up with each
        // rebuild.
        QTRY_VERIFY(file.isNull());
    }

    void themeShortcutTogglesAndEveryStartIsLight()
    {
        using quillora::theme::ThemeMode;
        {
            state::ProviderScope scope;
            quillora::app::QuilloraApp app;
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(&app));
            QCOMPARE(scope.read(quillora::theme::themeModeProvider), ThemeMode::light);
            QTest::keyClick(&app, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(scope.read(quillora::theme::themeModeProvider), ThemeMode::dark);
            QTest::keyClick(&app, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(scope.read(quillora::theme::themeModeProvider), ThemeMode::light);
            // Leaves the mode dark on purpose: light at the end would make the check on the new
            // scope pass even if the mode had been carried over.
            quillora::theme::themeModeProvider.notifier(scope).toggle();
        }
        state::ProviderScope restarted;
        QCOMPARE(restarted.read(quillora::theme::themeModeProvider), ThemeMode::light);
    }

    // The upper limit depends on the width, 1.15 at 599 and 1.3 at 600, and the lower one is 1.0.
    // The expected font is 10.5 points times the scale shown, as 14 pixels at 96 per inch are 10.5
    // points: 2.0 asked for at 599 gives 10.5 * 1.15 = 12.075.
    void textScaleIsHeldWithinTheWidthsLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("system"); // negative: the platform gives none
        QTest::addColumn<double>("shown");
        QTest::newRow("599 holds 2.0 at 1.15") << 599 << 2.0 << 1.15;
        QTest::newRow("600 holds 2.0 at 1.3") << 600 << 2.0 << 1.3;
        QTest::newRow("600 keeps 1.2") << 600 << 1.2 << 1.2;
        QTest::newRow("0.8 is raised to 1.0") << 600 << 0.8 << 1.0;
        QTest::newRow("none is 1.0") << 599 << -1.0 << 1.0;
    }
    void textScaleIsHeldWithinTheWidthsLimits()
    {
        QFETCH(int, width);
        QFETCH(double, system);
        QFETCH(double, shown);
        // Set before the app is built, so its first layout already has the scale. A negative
        // number stands for an empty optional, which the table cannot hold as a double.
        quillora::theme::setSystemTextScale(system < 0 ? std::nullopt : std::optional(system));
        state::ProviderScope scope;
        quillora::app::QuilloraApp app;
        app.resize(width, 720);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* tagline = app.findChild<QLabel*>(u"bootstrap_tagline"_s);
        QVERIFY(tagline);
        // The tagline is body medium, 14 logical pixels at scale 1; the menu bar's text scales the same way.
        QTRY_VERIFY2(qAbs(tagline->font().pointSizeF() - 10.5 * shown) < 0.01,
            qPrintable(QString::number(tagline->font().pointSizeF())));
        QVERIFY(qAbs(app.menuBar()->menuBar()->font().pointSizeF() - 10.5 * shown) < 0.01);
        // The system scale is set without a scope, so a new scope would not clear it; it is put
        // back by hand.
        quillora::theme::setSystemTextScale(std::nullopt);
    }

    // 600 is the first wide width and 599 the last narrow one, so the pair pins the limit from
    // both sides.
    void bootstrapLayoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("600 is a window") << 600 << true;
        QTest::newRow("599 is a phone") << 599 << false;
    }
    void bootstrapLayoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        state::ProviderScope scope;
        // Shown on its own, without the root app, so the width given is the screen's own.
        quillora::bootstrap::BootstrapScreen screen;
        screen.resize(width, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.isWide(), wide);
        QCOMPARE(screen.taglineText(), u"Offline-first school management"_s);
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(AppShellTest)
#include "test_app_shell.moc"

/*
 * Checks how a router turns a location into a route state, lets a redirect change where a
 * navigation ends, and keeps a stack of pages that a view shows. The tests share one set of routes
 * whose factories write into a Pages record, so a test can see which pages were built and from
 * which state. Tests without a view look only at the router's location and state; those with one
 * also check the widgets and when they are deleted. The factories and the sign-in gate refer to
 * variables of the test, so these are declared before the router and must outlive it.
 */
#include "core/router/router.h"
#include "core/router/router_view.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora::router;

namespace {

// "a=1;b=2", for compact tables.
QString joined(const QMap<QString, QString>& values)
{
    QStringList parts;
    // QMap iterates in key order, so the text does not depend on the order of the parameters in
    // the location.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts << it.key() + u'=' + it.value();
    return parts.join(u';');
}

// Every page built, with the state it was built from; each page is named after its route.
struct Pages {
    // Newest last. An entry is added when a page is made, so the size counts pages built and not
    // navigations.
    QList<RouteState> built;

    PageFactory page()
    {
        // The factory keeps the address of this object, so a Pages must not be moved or destroyed
        // while routes made from it are in use. An unmatched state has no pattern to name its page
        // after, hence the fixed name "error".
        return [this](const RouteState& state) {
            built.append(state);
            auto widget = std::make_unique<QWidget>();
            widget->setObjectName(state.matched() ? state.pattern : u"error"_s);
            return widget;
        };
    }
};

// No two of these patterns match the same path, so their order does not matter until a test puts a
// route of its own in front.
QList<Route> appRoutes(Pages& pages)
{
    QList<Route> routes;
    for (const QString& path : {u"/"_s, u"/sign-in"_s, u"/sign-up"_s, u"/reset-password"_s, u"/home"_s,
             u"/legal/:document"_s, u"/classes/:classId/pupils/:pupilId"_s})
        routes.append({path, pages.page()});
    return routes;
}

// Loading is the time before the sign-in state is known. The gate lets every location stay then,
// so nobody is sent to the sign-in page too early.
enum class Auth { Loading, SignedOut, SignedIn };

// The sign-in gate the application puts in front of its screens.
Redirect signInGate(const Auth& auth)
{
    // The state is captured by reference: a test changes its variable and the next navigation or
    // refresh sees the new value.
    return [&auth](const RouteState& state) -> std::optional<QString> {
        static const QStringList signInPages {u"/sign-in"_s, u"/sign-up"_s, u"/reset-password"_s};
        // This comes first, so legal pages stay open in every state, the signed-in and signed-out
        // rules below notwithstanding.
        if (state.path.startsWith(u"/legal/"_s) || auth == Auth::Loading)
            return std::nullopt;
        // The path carries no query, so "/sign-up?kind=parent" still counts as a sign-in page.
        const bool signInPage = signInPages.contains(state.path);
        // A sign-in page has to answer "stay" here. After a redirect to /sign-in the gate is asked
        // about /sign-in itself, and any other answer would keep the chain going.
        if (auth == Auth::SignedOut)
            return signInPage ? std::nullopt : std::optional(u"/sign-in"_s);
        // The root has no page of its own for a signed-in user. /home is neither a sign-in page
        // nor the root, so the chain ends there.
        if (signInPage || state.path == u"/"_s)
            return u"/home"_s;
        return std::nullopt;
    };
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty pattern column means that no route matches; the path and the query are still
    // expected to be filled in then.
    void matchesPathsAndQueries_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("query");
        QTest::newRow("root") << u"/"_s << u"/"_s << u"/"_s << QString() << QString();
        QTest::newRow("empty is the root") << QString() << u"/"_s << u"/"_s << QString() << QString();
        QTest::newRow("parameter") << u"/legal/privacy"_s << u"/legal/:document"_s << u"/legal/privacy"_s
                                   << u"document=privacy"_s << QString();
        // "c%201" becomes "c 1", and the two bytes %C3%A9 become the one letter "é" as UTF-8.
        QTest::newRow("two parameters, decoded")
            << u"/classes/c%201/pupils/p%C3%A9"_s << u"/classes/:classId/pupils/:pupilId"_s
            << u"/classes/c 1/pupils/pé"_s << u"classId=c 1;pupilId=pé"_s << QString();
        // The path must be split at slashes before it is decoded. Decoding first would give the
        // three segments legal, a and b, and no route would match.
        QTest::newRow("encoded slash stays in its segment")
            << u"/legal/a%2Fb"_s << u"/legal/:document"_s << u"/legal/a/b"_s << u"document=a/b"_s << QString();
        // A key without an equals sign is kept with an empty value.
        QTest::newRow("query") << u"/sign-up?kind=Parent&ref"_s << u"/sign-up"_s << u"/sign-up"_s << QString()
                               << u"kind=Parent;ref="_s;
        QTest::newRow("first repeated value wins")
            << u"/sign-up?kind=parent&kind=staff"_s << u"/sign-up"_s << u"/sign-up"_s << QString() << u"kind=parent"_s;
        // The query is also split before decoding: "+" turns into a space, while %26 and %3D
        // become "&" and "=" inside the value and do not start a new pair.
        QTest::newRow("query decoded") << u"/home?q=A+B%26C%3D"_s << u"/home"_s << u"/home"_s << QString()
                                       << u"q=A B&C="_s;
        QTest::newRow("trailing slash and fragment")
            << u"/home/#top"_s << u"/home"_s << u"/home"_s << QString() << QString();
        QTest::newRow("letter case counts") << u"/Home"_s << QString() << u"/Home"_s << QString() << QString();
        QTest::newRow("missing parameter") << u"/legal"_s << QString() << u"/legal"_s << QString() << QString();
        QTest::newRow("extra segment") << u"/legal/privacy/more?x=1"_s << QString() << u"/legal/privacy/more"_s
                                       << QString() << u"x=1"_s;
    }

    void matchesPathsAndQueries()
    {
        QFETCH(QString, location);
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(QString, parameters);
        QFETCH(QString, query);
        Pages pages;
        const RouteState state = RouteTable(appRoutes(pages)).match(location);
        QCOMPARE(state.location, location);
        QCOMPARE(state.pattern, pattern);
        // The matched flag, the pattern and the error have to agree: a pattern without an error,
        // or an error without a pattern.
        QCOMPARE(state.matched(), !pattern.isEmpty());
        QCOMPARE(state.error.isEmpty(), state.matched());
        QCOMPARE(state.path, path);
        QCOMPARE(joined(state.pathParameters), parameters);
        QCOMPARE(joined(state.queryParameters), query);
    }

    void redirectDecidesWhereANavigationEnds_data()
    {
        QTest::addColumn<Auth>("auth");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loading: stays at the root") << Auth::Loading << u"/"_s << u"/"_s;
        QTest::newRow("loading: stays at home") << Auth::Loading << u"/home"_s << u"/home"_s;
        QTest::newRow("signed out: root") << Auth::SignedOut << u"/"_s << u"/sign-in"_s;
        // The query goes with the old location: /home?tab=2 ends at plain /sign-in.
        QTest::newRow("signed out: home") << Auth::SignedOut << u"/home?tab=2"_s << u"/sign-in"_s;
        // The gate is asked about unknown paths too, so a signed-out user gets the sign-in page
        // and not an error page.
        QTest::newRow("signed out: unknown") << Auth::SignedOut << u"/nowhere"_s << u"/sign-in"_s;
        QTest::newRow("signed out: sign-up stays")
            << Auth::SignedOut << u"/sign-up?kind=parent"_s << u"/sign-up?kind=parent"_s;
        QTest::newRow("signed out: legal stays") << Auth::SignedOut << u"/legal/terms"_s << u"/legal/terms"_s;
        QTest::newRow("signed in: sign-in") << Auth::SignedIn << u"/sign-in"_s << u"/home"_s;
        QTest::newRow("signed in: sign-up with query") << Auth::SignedIn << u"/sign-up?kind=staff"_s << u"/home"_s;
        QTest::newRow("signed in: root") << Auth::SignedIn << u"/"_s << u"/home"_s;
        QTest::newRow("signed in: legal stays") << Auth::SignedIn << u"/legal/privacy"_s << u"/legal/privacy"_s;
        QTest::newRow("signed in: unknown stays") << Auth::SignedIn << u"/nowhere"_s << u"/nowhere"_s;
    }

    void redirectDecidesWhereANavigationEnds()
    {
        QFETCH(Auth, auth);
        QFETCH(QString, location);
        QFETCH(QString, expected);
        Pages pages;
        // The gate leaves legal pages alone in every state, so each row starts from the same place
        // whatever its auth value.
        Router router(appRoutes(pages), {.redirect = signInGate(auth), .initialLocation = u"/legal/terms"_s});
        router.go(location, u"handed over"_s);
        QCOMPARE(router.location(), expected);
        // The value handed over by the caller has to survive the redirect.
        QCOMPARE(router.current().extra, QVariant(u"handed over"_s));
        // push must pass the same gate as go, or it would be a way around it.
        router.push(location);
        QCOMPARE(router.location(), expected);
    }

    void refreshConsultsTheRedirectAgain()
    {
        Pages pages;
        Auth auth = Auth::Loading;
        Router router(appRoutes(pages), {.redirect = signInGate(auth)});
        // The spy is connected after the router is built, so the initial location is not among the
        // counted moves.
        QSignalSpy moves(&router, &Router::locationChanged);
        QCOMPARE(router.location(), u"/"_s);

        auth = Auth::SignedOut;
        router.refresh();
        QCOMPARE(router.location(), u"/sign-in"_s);
        auth = Auth::SignedIn;
        router.refresh();
        QCOMPARE(router.location(), u"/home"_s);
        // Nothing has changed since the last refresh, so this one must stay silent: the two moves
        // are to /sign-in and to /home.
        router.refresh();
        QCOMPARE(moves.count(), 2);

        // Signed out while reading a legal page over home: the page stays, home is gated on the way back.
        router.push(u"/legal/terms"_s);
        auth = Auth::SignedOut;
        router.refresh();
        QCOMPARE(router.location(), u"/legal/terms"_s);
        // The stack held /home below the legal page. Popping asks the gate about it again, and the
        // sign-in page takes its place instead of going on top, so there is nothing left to pop.
        router.pop();
        QCOMPARE(router.location(), u"/sign-in"_s);
        QVERIFY(!router.canPop());
    }

    void redirectChainsEndAndFailuresShowTheErrorPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("error");
        // /a leads to /b and on to /home, whose rule points at itself and so ends the chain.
        QTest::newRow("chain followed") << u"/a"_s << u"/home"_s << false;
        QTest::newRow("loop stops") << u"/x"_s << QString() << true; // wherever the limit stops it
        QTest::newRow("throwing redirect") << u"/boom"_s << u"/boom"_s << true;
    }

    void redirectChainsEndAndFailuresShowTheErrorPage()
    {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        QFETCH(bool, error);
        // A redirect to where the navigation already is ends the chain.
        const QMap<QString, QString> rules {{u"/a"_s, u"/b"_s}, {u"/b"_s, u"/home"_s}, {u"/home"_s, u"/home"_s},
            {u"/x"_s, u"/y"_s}, {u"/y"_s, u"/x"_s}};
        Pages pages;
        Router router(appRoutes(pages), {.redirect = [&](const RouteState& state) -> std::optional<QString> {
            // The exception must not leave go: the router turns it into an error state at the
            // location that was asked for.
            if (state.path == u"/boom"_s)
                throw std::runtime_error("gate failed");
            return rules.contains(state.path) ? std::optional(rules[state.path]) : std::nullopt;
        }});
        router.go(location);
        if (!expected.isEmpty())
            QCOMPARE(router.location(), expected);
        // None of /a, /b, /x and /y is a route, so a matched state proves that the chain was
        // followed as far as /home.
        QCOMPARE(router.current().matched(), !error);
        QCOMPARE(router.current().error.isEmpty(), !error);
    }

    void pageReceivesParametersQueryAndExtra()
    {
        Pages pages;
        Router router(appRoutes(pages));
        RouterView view(router);
        router.go(u"/classes/c1/pupils/p2?tab=marks&year=2024"_s, QVariant::fromValue(42));
        QCOMPARE(view.currentPage()->objectName(), u"/classes/:classId/pupils/:pupilId"_s);
        // The view has already built the page of the root, so the page under test is the last
        // entry. The reference holds because no further page is built in this test.
        const RouteState& state = pages.built.constLast();
        QCOMPARE(joined(state.pathParameters), u"classId=c1;pupilId=p2"_s);
        QCOMPARE(joined(state.queryParameters), u"tab=marks;year=2024"_s);
        QCOMPARE(state.extra.toInt(), 42);
        QCOMPARE(state.location, u"/classes/c1/pupils/p2?tab=marks&year=2024"_s);
    }

    void unknownLocationReachesTheErrorPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("no route") << u"/nowhere/at/all?x=1#part"_s;
        QTest::newRow("route whose page fails") << u"/legal/broken"_s;
    }

    void unknownLocationReachesTheErrorPage()
    {
        QFETCH(QString, location);
        Pages pages;
        // A record of its own for error pages, so that the count of one below is not mixed up with
        // the root page built when the view was made.
        Pages errors;
        QList<Route> routes = appRoutes(pages);
        // Put in front because "/legal/:document" matches this path as well and would otherwise
        // supply a working page.
        routes.prepend({u"/legal/broken"_s,
            [](const RouteState&) -> std::unique_ptr<QWidget> { throw std::runtime_error("no such document"); }});
        Router router(routes, {.errorPage = errors.page()});
        RouterView view(router);
        router.go(location);
        QCOMPARE(view.currentPage()->objectName(), u"error"_s);
        QCOMPARE(errors.built.size(), 1);
        QCOMPARE(errors.built.constLast().location, location);
        QVERIFY(!errors.built.constLast().error.isEmpty());
    }

    void pushKeepsPagesBelowAndPopReturnsToThem()
    {
        Pages pages;
        Router router(appRoutes(pages), {.initialLocation = u"/home"_s});
        RouterView view(router);
        QSignalSpy shown(&view, &RouterView::currentPageChanged);
        // QPointer turns null when its widget is deleted, which is how this test tells a kept page
        // from a destroyed one.
        const QPointer<QWidget> home = view.currentPage();

        router.push(u"/legal/terms"_s);
        const QPointer<QWidget> terms = view.currentPage();
        QCOMPARE(terms->objectName(), u"/legal/:document"_s);
        QVERIFY(home && !home->isVisible() && router.canPop());

        router.pop();
        QCOMPARE(view.currentPage(), home.data());
        // The popped page may be deleted in a later turn of the event loop, so the check is
        // retried.
        QTRY_VERIFY(terms.isNull());
        QCOMPARE(shown.count(), 2);

        router.pop(); // at the bottom: nothing happens
        QCOMPARE(router.location(), u"/home"_s);
        // Two pages for home and terms: going back showed the existing home widget and did not
        // build it again.
        QCOMPARE(pages.built.size(), 2);

        router.go(u"/home"_s); // where the only page already is: the page stays
        QCOMPARE(view.currentPage(), home.data());

        router.push(u"/legal/privacy"_s);
        router.go(u"/sign-in"_s); // replaces the whole stack
        QVERIFY(!router.canPop());
        // home was at the bottom, under the legal page, and has to go along with the rest of the
        // stack.
        QTRY_VERIFY(home.isNull());
        QCOMPARE(view.currentPage()->objectName(), u"/sign-in"_s);
    }

    void pageMayNavigateWhileItIsBuilt()
    {
        Pages pages;
        QList<Route> routes = appRoutes(pages);
        // The routes must exist before the router, so the factory reaches it through this pointer.
        // It is set before the view is made, and the router starts at the root, so the factory
        // does not run while it is null.
        Router* router = nullptr;
        // The inner navigation happens before this page is returned. The outer one must then drop
        // its own late page, or it would cover the newer /home.
        routes.prepend({u"/moved"_s, [&](const RouteState&) {
                            router->go(u"/home"_s);
                            return std::make_unique<QWidget>();
                        }});
        Router instance(routes);
        router = &instance;
        RouterView view(instance);
        instance.go(u"/moved"_s);
        QCOMPARE(instance.location(), u"/home"_s);
        QCOMPARE(view.currentPage()->objectName(), u"/home"_s);
    }
};

QTEST_MAIN(TestRouter)
#include "test_router.moc"

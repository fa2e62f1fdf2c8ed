/*
 * Keeps the navigation stack and builds its pages. Each navigation resolves its location through
 * the table and the redirect, changes the stack, then signals through changed(). The stack is
 * never empty, which current() relies on. A page is built only when buildPage() is called, and
 * failures there or in the redirect lead to an error page.
 */
#include "core/router/router.h"

#include <QDebug>
#include <QLabel>

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::router {

namespace {

// Makes a state unmatched, so that buildPage() goes straight to the error page; location, path,
// query and extra stay for that page to show.
RouteState failed(RouteState state, const QString& error)
{
    state.pattern.clear();
    state.pathParameters.clear();
    state.routeIndex = -1;
    state.error = error;
    return state;
}

std::unique_ptr<QWidget> plainErrorPage(const RouteState& state)
{
    auto page = std::make_unique<QLabel>(state.location);
    page->setObjectName(u"route_error"_s);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

} // namespace

Router::Router(QList<Route> routes, RouterOptions options, QObject* parent)
    : QObject(parent)
    , m_table(std::move(routes))
    , m_options(std::move(options))
{
    // The redirect is already called here, during construction, and no signal is sent for this
    // first entry.
    m_stack.append(entry(resolve(m_options.initialLocation, {})));
}

// Follows redirects until one gives none or names the location already reached. `extra` is carried
// along to each new location.
RouteState Router::resolve(const QString& location, const QVariant& extra) const
{
    RouteState state = m_table.match(location, extra);
    if (!m_options.redirect)
        return state;
    for (int hops = 0;; ++hops) {
        std::optional<QString> next;
        try {
            next = m_options.redirect(state);
        } catch (const std::exception& error) {
            return failed(std::move(state), QString::fromUtf8(error.what()));
        }
        if (!next || *next == state.location)
            return state;
        // With a limit of 10, ten redirects are followed and an eleventh fails, which ends loops
        // such as "/a" to "/b" and back.
        if (hops == m_options.redirectLimit)
            return failed(std::move(state), u"Too many redirects, the last to "_s + *next);
        state = m_table.match(*next, extra);
    }
}

RouteEntry Router::entry(RouteState state)
{
    return RouteEntry {m_nextKey++, std::move(state)};
}

void Router::replaceStack(RouteState state)
{
    // Taken before the stack changes, since changed() compares it with the new location.
    const QString previous = location();
    m_stack = {entry(std::move(state))};
    changed(previous);
}

// stackChanged() is sent even when the location text is the same, as after pushing the current
// location again, because the entries differ. The location is read again after that signal, since
// a slot may navigate.
void Router::changed(const QString& previousLocation)
{
    Q_EMIT stackChanged();
    if (location() != previousLocation)
        Q_EMIT locationChanged(location());
}

void Router::go(const QString& location, const QVariant& extra)
{
    // Resolved before the comparison, so a go() that is redirected back to the only page shown
    // also keeps it.
    RouteState state = resolve(location, extra);
    // Going where the only page already is keeps that page.
    if (m_stack.size() == 1 && current().location == state.location && current().extra == state.extra)
        return;
    replaceStack(std::move(state));
}

void Router::push(const QString& location, const QVariant& extra)
{
    const QString previous = this->location();
    m_stack.append(entry(resolve(location, extra)));
    changed(previous);
}

void Router::pop()
{
    if (!canPop())
        return;
    const QString previous = location();
    m_stack.removeLast();
    // The sign-in state may have changed while this location was covered. If the redirect now
    // leads elsewhere, the whole stack is replaced; otherwise the entry keeps its key, and with it
    // its page.
    RouteState revealed = resolve(current().location, current().extra);
    if (revealed.location != current().location) {
        m_stack = {entry(std::move(revealed))};
    }
    changed(previous);
}

// Only the top entry is checked; those below are checked when pop() reveals them. An unchanged
// location sends no signal.
void Router::refresh()
{
    RouteState state = resolve(current().location, current().extra);
    if (state.location != current().location)
        replaceStack(std::move(state));
}

std::unique_ptr<QWidget> Router::buildPage(const RouteState& state) const
{
    RouteState shown = state;
    if (state.matched()) {
        try {
            // An empty factory and one that returns null are treated alike: both fall through to
            // the error page.
            if (const PageFactory& factory = m_table.route(state.routeIndex).page) {
                if (auto page = factory(state))
                    return page;
            }
            shown = failed(state, u"The page of "_s + state.pattern + u" could not be built"_s);
        } catch (const std::exception& error) {
            shown = failed(state, QString::fromUtf8(error.what()));
        }
    }
    if (m_options.errorPage) {
        try {
            if (auto page = m_options.errorPage(shown))
                return page;
        } catch (const std::exception& error) {
            qWarning() << "error page failed for" << shown.location << ":" << error.what();
        }
    }
    // Last resort when the error page is not set, returns null or throws, so that the result is
    // never null.
    return plainErrorPage(shown);
}

} // namespace quillora::router

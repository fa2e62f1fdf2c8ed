#pragma once

#include "core/router/route_table.h"

#include <QObject>

#include <optional>

namespace quillora::router {

// Decides, before a location is shown, whether to show another one instead: the new location, or none to stay.
using Redirect = std::function<std::optional<QString>(const RouteState&)>;

// One page of the navigation stack. The key tells page instances apart: a new navigation gets a new key,
// so a view keeps a page only while its entry stays in the stack.
struct RouteEntry {
    quint64 key = 0;
    RouteState state;
};

struct RouterOptions {
    // Consulted on every navigation (go, push, pop, the first location) and on refresh().
    Redirect redirect;
    // The page for a location no route fits, or that failed to build; it receives the full location.
    PageFactory errorPage;
    QString initialLocation = QStringLiteral("/");
    // Redirects followed in a row before the navigation ends on the error page.
    int redirectLimit = 10;
};

// The application's URL router: a stack of locations, the top one shown.
class Router : public QObject {
    Q_OBJECT

public:
    explicit Router(QList<Route> routes, RouterOptions options = {}, QObject* parent = nullptr);

    const RouteState& current() const { return m_stack.constLast().state; }
    QString location() const { return current().location; }
    const QList<RouteEntry>& stack() const { return m_stack; }
    bool canPop() const { return m_stack.size() > 1; }

    // The page of a state: the matched route's, else (or when that fails) the error page. Never null.
    std::unique_ptr<QWidget> buildPage(const RouteState& state) const;

public Q_SLOTS:
    // Shows `location` in place of the whole stack.
    void go(const QString& location, const QVariant& extra = {});
    // Shows `location` on top of the current one.
    void push(const QString& location, const QVariant& extra = {});
    // Goes back to the location below; the redirect is consulted for it again. Nothing when at the bottom.
    void pop();
    // Consults the redirect again for the current location (the sign-in state changed, for instance).
    void refresh();

Q_SIGNALS:
    void locationChanged(const QString& location);
    void stackChanged();

private:
    RouteState resolve(const QString& location, const QVariant& extra) const;
    RouteEntry entry(RouteState state);
    void replaceStack(RouteState state);
    void changed(const QString& previousLocation);

    RouteTable m_table;
    RouterOptions m_options;
    QList<RouteEntry> m_stack;
    quint64 m_nextKey = 1;
};

} // namespace quillora::router

#pragma once

#include "core/router/route_pattern.h"
#include "core/router/route_state.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace quillora::router {

// Builds the page shown for a location.
using PageFactory = std::function<std::unique_ptr<QWidget>(const RouteState&)>;

struct Route {
    QString path;
    PageFactory page;
};

// The routes in order; the first whose pattern fits a location's path wins. Pure: no widget is built here.
class RouteTable {
public:
    explicit RouteTable(QList<Route> routes);

    // The state a navigation to `location` arrives at; unmatched when no route fits.
    RouteState match(const QString& location, const QVariant& extra = {}) const;
    const Route& route(int index) const { return m_routes.at(index); }

private:
    QList<Route> m_routes;
    QList<RoutePattern> m_patterns;
};

} // namespace quillora::router

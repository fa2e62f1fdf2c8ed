#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace quillora::router {

// Where a navigation arrived: what a page is built from and what a redirect looks at.
struct RouteState {
    // The location as it was asked for, path and query ("/sign-up?kind=parent").
    QString location;
    // The decoded path without its query, with empty segments dropped ("/legal/privacy").
    QString path;
    // The path pattern of the matched route ("/legal/:document"); empty when no route matched.
    QString pattern;
    // Values of the pattern's ":name" segments, percent-decoded.
    QMap<QString, QString> pathParameters;
    // Query values by name, percent-decoded ("+" is a blank); the first of repeated names wins.
    QMap<QString, QString> queryParameters;
    // The value handed over with the navigation, if any.
    QVariant extra;
    // Why the error page shows instead of a route's page; empty when a route matched.
    QString error;
    // Position of the matched route in the router's table; -1 when none matched.
    int routeIndex = -1;

    bool matched() const { return routeIndex >= 0; }
};

} // namespace quillora::router

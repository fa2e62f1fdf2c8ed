/*
 * Turns a location text into a RouteState. The fragment is dropped, the query cut off, and the
 * path split and decoded; the segments are then tried against the patterns in route order. Path
 * and query are filled in even when nothing matches, so redirects and the error page can still
 * read them.
 */
#include "core/router/route_table.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace quillora::router {

namespace {

QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QMap<QString, QString> parseQuery(QStringView query)
{
    QMap<QString, QString> values;
    for (const QStringView item : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        // "+" is replaced before decoding, so that an encoded plus survives: "a+b%2Bc" gives "a
        // b+c".
        const auto part = [](QStringView text) { return decoded(text.toString().replace(u'+', u' ')); };
        const QString name = part(equals < 0 ? item : item.first(equals));
        // An item without "=" is kept with a null value, so "?draft" still counts as present; only
        // the first "=" splits, so "a=b=c" gives "b=c".
        if (!values.contains(name))
            values.insert(name, equals < 0 ? QString() : part(item.sliced(equals + 1)));
    }
    return values;
}

} // namespace

RouteTable::RouteTable(QList<Route> routes)
    : m_routes(std::move(routes))
{
    // Patterns stand at the same index as their routes; match() relies on this for routeIndex.
    for (const Route& route : std::as_const(m_routes))
        m_patterns.append(RoutePattern(route.path));
}

RouteState RouteTable::match(const QString& location, const QVariant& extra) const
{
    RouteState state;
    state.location = location;
    state.extra = extra;

    QStringView rest(location);
    // The fragment goes first, so that a "?" after "#" is not taken for a query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.first(hash);
    QStringView query;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        query = rest.sliced(question + 1);
        rest = rest.first(question);
    }
    // Split before decoding, so that an encoded "/" stays inside its segment.
    QStringList segments;
    for (const QStringView segment : rest.split(u'/', Qt::SkipEmptyParts))
        segments.append(decoded(segment));
    // For "/a%2Fb/c" this gives "/a/b/c", where the encoded slash can no longer be told apart;
    // matching therefore uses the segments and not this text.
    state.path = u"/"_s + segments.join(u'/');
    state.queryParameters = parseQuery(query);

    // Order decides between overlapping patterns: "/legal/:document" placed before
    // "/legal/privacy" takes both.
    for (qsizetype i = 0; i < m_patterns.size(); ++i) {
        if (auto parameters = m_patterns[i].match(segments)) {
            state.pattern = m_patterns[i].text();
            state.pathParameters = std::move(*parameters);
            state.routeIndex = int(i);
            return state;
        }
    }
    state.error = u"No route for "_s + location;
    return state;
}

} // namespace quillora::router

/*
 * Splits a pattern once and compares it with a location's decoded segments, one position at a
 * time.
 */
#include "core/router/route_pattern.h"

namespace quillora::router {

RoutePattern::RoutePattern(const QString& pattern)
    : m_text(pattern)
    , m_segments(pattern.split(u'/', Qt::SkipEmptyParts))
{
}

std::optional<QMap<QString, QString>> RoutePattern::match(const QStringList& segments) const
{
    // No pattern matches a longer or shorter path: "/legal/:document" does not fit "/legal".
    if (segments.size() != m_segments.size())
        return std::nullopt;
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& expected = m_segments[i];
        // A name used twice in one pattern keeps the later segment's value.
        if (expected.startsWith(u':'))
            parameters.insert(expected.mid(1), segments[i]);
        else if (expected != segments[i])
            return std::nullopt;
    }
    return parameters;
}

} // namespace quillora::router

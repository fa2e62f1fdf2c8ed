#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::router {

// A path pattern such as "/legal/:document": literal segments match exactly (letter case counts), a
// segment starting with ":" matches any one segment and names it. Empty segments are ignored, so "/home/"
// and "/home" are the same path.
class RoutePattern {
public:
    explicit RoutePattern(const QString& pattern);

    const QString& text() const { return m_text; }
    // The named values when the decoded path segments fit the pattern, none otherwise.
    std::optional<QMap<QString, QString>> match(const QStringList& segments) const;

private:
    QString m_text;
    QStringList m_segments;
};

} // namespace quillora::router

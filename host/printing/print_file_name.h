#pragma once

#include <QRegularExpression>
#include <QString>

namespace quillora::host {

// A document title as a file name that can be written in any folder: what would name a folder or a device
// ("/", "\", ":", "|" as in "2026/2027") becomes a dash, the other characters that no file name may hold go, runs
// of spaces and dashes shrink to one, and leading dots and trailing dots or spaces go; "document" when nothing is
// left. Letters of any script stay as they are.
inline QString printFileName(QString title)
{
    static const QRegularExpression separators(QStringLiteral(R"(\s*[/\\:|]+\s*)"));
    static const QRegularExpression forbidden(QStringLiteral(R"([<>"?*\x00-\x1f\x7f])"));
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    static const QRegularExpression dashes(QStringLiteral(R"(-{2,})"));
    title.replace(separators, QStringLiteral("-"));
    title.remove(forbidden);
    title.replace(spaces, QStringLiteral(" "));
    title.replace(dashes, QStringLiteral("-"));
    title = title.trimmed();
    while (title.startsWith(u'.') || title.startsWith(u'-'))
        title.remove(0, 1);
    while (title.endsWith(u'.') || title.endsWith(u' ') || title.endsWith(u'-'))
        title.chop(1);
    return title.isEmpty() ? QStringLiteral("document") : title.left(180);
}

} // namespace quillora::host

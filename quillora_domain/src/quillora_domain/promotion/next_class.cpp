/*
 * Finds the class a promoted pupil moves to by comparing the one or two letters that end class
 * names.
 */
#include "quillora_domain/promotion/next_class.h"

#include <QRegularExpression>

namespace quillora::domain::promotion {

QString streamOf(const QString& className)
{
    static const QRegularExpression trailingLetters(QStringLiteral("([A-Za-z]+)$"));
    const QRegularExpressionMatch match = trailingLetters.match(className.trimmed());
    if (!match.hasMatch())
        return {};
    const QString letters = match.captured(1);
    // A longer run counts as a word, not a stream: "Terminale" ends in nine letters and gives an
    // empty text.
    return letters.size() <= 2 ? letters.toUpper() : QString();
}

std::optional<ClassRecord> nextClassFor(const QList<ClassRecord>& classes, const ClassRecord& current)
{
    QList<ClassRecord> candidates;
    for (const ClassRecord& record : classes) {
        if (record.levelOrder == current.levelOrder + 1)
            candidates.append(record);
    }
    // An empty stream is compared like any other, so "Form 1" leads to "Form 2" even beside "Form
    // 2B".
    const QString stream = streamOf(current.name);
    for (const ClassRecord& candidate : candidates) {
        if (streamOf(candidate.name) == stream)
            return candidate;
    }
    if (candidates.size() == 1)
        return candidates.first();
    return std::nullopt;
}

} // namespace quillora::domain::promotion

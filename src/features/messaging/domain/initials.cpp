/*
 * Builds the short text that stands for a name by splitting it into words and taking whole
 * graphemes from them.
 */
#include "features/messaging/domain/initials.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

// The first `count` user-perceived characters of `word`.
QString leadingCharacters(const QString& word, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 past the end, so a one-letter word yields that letter even when
        // two were asked for.
        if (next < 0)
            break;
        end = next;
    }
    return word.left(end);
}

} // namespace

QString initialsOf(const QString& name)
{
    static const QRegularExpression spaces(u"\\s+"_s);
    const QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"?"_s;
    // "Ada" becomes "AD", while "Mary Jane Watson" takes the last branch and becomes "MW",
    // skipping the middle word.
    if (words.size() == 1)
        return leadingCharacters(words.front(), 2).toUpper();
    return (leadingCharacters(words.front(), 1) + leadingCharacters(words.back(), 1)).toUpper();
}

} // namespace quillora::messaging

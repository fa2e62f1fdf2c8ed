/*
 * Reduces typed text to one comparable spelling in a single pass over its characters, with an
 * e-mail test made beforehand deciding whether the result is capitalised.
 */
#include "service/identifier_text.h"

#include <QString>

namespace quillora::backend {

namespace {

bool dash(QChar c)
{
    return c.category() == QChar::Punctuation_Dash || c == QChar(0x2212) || c == QChar(0xFE63) || c == QChar(0xFF0D);
}

} // namespace

std::string foldedIdentifier(const std::string& typed)
{
    // Normalising comes first so that a full-width "@" is already a plain one when the next line
    // looks for it.
    const QString text = QString::fromStdString(typed).normalized(QString::NormalizationForm_KC);
    const bool address = text.contains(QLatin1Char('@'));
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
            continue;
        folded.append(dash(c) ? QChar(u'-') : c);
    }
    return (address ? folded : folded.toUpper()).toStdString();
}

} // namespace quillora::backend

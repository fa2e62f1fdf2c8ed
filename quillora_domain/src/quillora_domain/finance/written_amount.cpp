#include "quillora_domain/finance/written_amount.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::finance {

std::optional<double> readWrittenAmount(QStringView text)
{
    QString digits;
    for (const QChar c : text.trimmed()) {
        if (!c.isSpace() && c != QChar(0x202F) && c != QChar(0x00A0) && c != QChar(0x2009))
            digits += c;
    }
    // Whole units in groups (cut by "," or "." or nothing), then perhaps a decimal mark and one or two digits.
    static const QRegularExpression shape(u"^(\\d{1,3}(?:([,.])\\d{3})?(?:\\2\\d{3})*|\\d+)(?:([,.])(\\d{1,2}))?$"_s);
    const QRegularExpressionMatch m = shape.match(digits);
    if (!m.hasMatch() || (!m.captured(2).isEmpty() && m.captured(2) == m.captured(3)))
        return std::nullopt;
    QString whole = m.captured(1);
    whole.remove(u','), whole.remove(u'.');
    bool ok = false;
    const double value = (whole + u'.' + (m.captured(4).isEmpty() ? u"0"_s : m.captured(4))).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace quillora::finance

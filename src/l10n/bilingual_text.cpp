#include "l10n/bilingual_text.h"

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

constexpr qsizetype kMaxOneLineLength = 60;
constexpr qsizetype kMaxLabelLength = 32;
constexpr char16_t kSlotMark = u'\0';

// The white space of "\s" in the joining patterns: tab, the line terminators, vertical tab, form feed, the
// space separators and U+FEFF.
bool isPatternSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// What trimming removes: the Unicode White_Space characters and U+FEFF.
bool isTrimmedSpace(QChar c)
{
    return isPatternSpace(c) || c.unicode() == 0x85;
}

struct Slot {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the closing mark
    QStringView digits;
};

// The first slot at or after `from`, scanning as the pattern U+0000 [0-9]+ U+0000 does.
std::optional<Slot> findSlot(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] != kSlotMark)
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
            ++j;
        if (j > i + 1 && j < text.size() && text[j] == kSlotMark)
            return Slot {i, j + 1, text.sliced(i + 1, j - i - 1)};
    }
    return std::nullopt;
}

const QVariant& valueAt(const QVariantList& values, QStringView digits)
{
    bool ok = false;
    const qulonglong index = digits.toULongLong(&ok);
    if (!ok || index >= qulonglong(values.size())) {
        throw std::out_of_range("message slot " + digits.toString().toStdString() + " has no value ("
            + std::to_string(values.size()) + " given)");
    }
    return values.at(qsizetype(index));
}

qsizetype countSlots(QStringView text)
{
    qsizetype count = 0;
    for (auto slot = findSlot(text, 0); slot; slot = findSlot(text, slot->end))
        ++count;
    return count;
}

// Where the trailing run of white space and colons begins.
qsizetype separatorStart(QStringView label)
{
    qsizetype start = label.size();
    while (start > 0 && (isPatternSpace(label[start - 1]) || label[start - 1] == u':'))
        --start;
    return start;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The label of a template of the label-and-value kind: its one slot is slot 0, at the very end, after a
// label of at most 32 units.
std::optional<QStringView> labelOf(QStringView messageTemplate)
{
    static constexpr char16_t slotZero[] = {kSlotMark, u'0', kSlotMark};
    if (countSlots(messageTemplate) != 1 || !messageTemplate.endsWith(QStringView(slotZero, 3)))
        return std::nullopt;
    const QStringView label = messageTemplate.chopped(3);
    if (label.size() > kMaxLabelLength)
        return std::nullopt;
    return label;
}

// The joined label of a label-and-value pair with the English separator, or nothing when the pair is not of
// that kind.
std::optional<QString> labelValue(QStringView englishTemplate, QStringView frenchTemplate)
{
    const auto englishLabel = labelOf(englishTemplate);
    const auto frenchLabel = labelOf(frenchTemplate);
    if (!englishLabel || !frenchLabel)
        return std::nullopt;
    const qsizetype englishSeparator = separatorStart(*englishLabel);
    const QStringView englishCore = trimmed(englishLabel->first(englishSeparator));
    const QStringView frenchCore = trimmed(frenchLabel->first(separatorStart(*frenchLabel)));
    if (englishCore.isEmpty() || frenchCore.isEmpty())
        return std::nullopt;
    const QStringView separator = englishLabel->sliced(englishSeparator);
    QString joined = englishCore.toString();
    if (englishCore != frenchCore) {
        joined += u" / "_s;
        joined += frenchCore;
    }
    joined += separator;
    return joined;
}

} // namespace

QString joinBilingual(const QString& english, const QString& french)
{
    if (english == french)
        return english;
    if (english.size() <= kMaxOneLineLength && french.size() <= kMaxOneLineLength)
        return english + u" / "_s + french;
    return english + u'\n' + french;
}

QString mergeBilingual(const QString& englishTemplate, const QString& frenchTemplate, const QVariantList& values)
{
    if (const auto label = labelValue(englishTemplate, frenchTemplate)) {
        if (values.isEmpty())
            throw std::out_of_range("message slot 0 has no value (0 given)");
        return *label + valueText(values.first());
    }
    return joinBilingual(fillTemplate(englishTemplate, values), fillTemplate(frenchTemplate, values));
}

QString fillTemplate(const QString& messageTemplate, const QVariantList& values)
{
    QString text;
    text.reserve(messageTemplate.size());
    qsizetype from = 0;
    for (auto slot = findSlot(messageTemplate, 0); slot; slot = findSlot(messageTemplate, slot->end)) {
        text += QStringView(messageTemplate).sliced(from, slot->begin - from);
        text += valueText(valueAt(values, slot->digits));
        from = slot->end;
    }
    text += QStringView(messageTemplate).sliced(from);
    return text;
}

QString valueText(const QVariant& value)
{
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return u"null"_s;
    return value.toString();
}

QString templateSlot(int index)
{
    return QChar(kSlotMark) + QString::number(index) + QChar(kSlotMark);
}

} // namespace quillora::l10n

#include "catalogue_writer.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n_gen {

namespace {

constexpr auto kBanner = "// Generated from messages.tsv by quillora_l10n_gen at build time. Do not edit.\n";

// A UTF-16 string literal (u"...") holding exactly `text`. Only printable ASCII is written as itself; every
// other character is a universal character name, so the literal does not depend on the source encoding.
QByteArray utf16Literal(const QString& text)
{
    QByteArray out = "u\"";
    const std::u32string codePoints = text.toStdU32String();
    for (char32_t c : codePoints) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += char(c);
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c <= 0xFFFF) {
            out += "\\u" + QByteArray::number(uint(c), 16).rightJustified(4, '0');
        } else {
            out += "\\U" + QByteArray::number(uint(c), 16).rightJustified(8, '0');
        }
    }
    out += '"';
    return out;
}

void writeTextTable(QByteArray& out, const char* name, const std::vector<MessageRow>& rows, QString MessageRow::*text)
{
    out += "constexpr Text ";
    out += name;
    out += "[] = {\n";
    for (const MessageRow& row : rows) {
        const QString& value = row.*text;
        out += "    {" + utf16Literal(value) + ", " + QByteArray::number(value.size()) + "},\n";
    }
    out += "};\n\n";
}

} // namespace

QByteArray writeMessagesHeader(const std::vector<MessageRow>& rows)
{
    QByteArray out = kBanner;
    out += R"(#pragma once

#include <QString>
#include <QtGlobal>

namespace quillora::l10n {

// Every plain message of the catalogue, in the order of the message table.
enum class MessageKey : quint16 {
)";
    for (const MessageRow& row : rows)
        out += "    " + row.key.toLatin1() + ",\n";
    out += "};\n\ninline constexpr int messageKeyCount = " + QByteArray::number(qsizetype(rows.size())) + ";\n\n";
    out += R"(// One getter per plain message, named after its key; each answers in the catalogue's language. The texts
// live in message_table.cpp (and messages.tsv), so editing a text leaves this header untouched.
class AppLocalizationMessages {
public:
    virtual ~AppLocalizationMessages() = default;

    // The text of a plain message: English, French, or both joined, by the kind of catalogue.
    [[nodiscard]] virtual QString text(MessageKey key) const = 0;

)";
    for (const MessageRow& row : rows) {
        const QByteArray key = row.key.toLatin1();
        out += "    [[nodiscard]] QString " + key + "() const { return text(MessageKey::" + key + "); }\n";
    }
    out += R"(
protected:
    AppLocalizationMessages() = default;
    AppLocalizationMessages(const AppLocalizationMessages&) = default;
    AppLocalizationMessages& operator=(const AppLocalizationMessages&) = default;
};

} // namespace quillora::l10n
)";
    return out;
}

QByteArray writeMessageTableSource(const std::vector<MessageRow>& rows)
{
    QByteArray out = kBanner;
    out += R"(#include "l10n/message_table.h"

#include <iterator>

namespace quillora::l10n::detail {

namespace {

struct Text {
    const char16_t* data;
    qsizetype size;
};

)";
    writeTextTable(out, "kEnglish", rows, &MessageRow::english);
    writeTextTable(out, "kFrench", rows, &MessageRow::french);
    out += "constexpr const char* kKeyNames[] = {\n";
    for (const MessageRow& row : rows)
        out += "    \"" + row.key.toLatin1() + "\",\n";
    out += R"(};

static_assert(std::size(kEnglish) == messageKeyCount && std::size(kFrench) == messageKeyCount
    && std::size(kKeyNames) == messageKeyCount);

QString fromTable(const Text& text)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data), text.size);
}

} // namespace

QString englishText(MessageKey key)
{
    return fromTable(kEnglish[qsizetype(key)]);
}

QString frenchText(MessageKey key)
{
    return fromTable(kFrench[qsizetype(key)]);
}

QLatin1String keyName(MessageKey key)
{
    return QLatin1String(kKeyNames[qsizetype(key)]);
}

} // namespace quillora::l10n::detail
)";
    return out;
}

} // namespace quillora::l10n_gen

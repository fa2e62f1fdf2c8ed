/*
 * Makes the text form of random and name-based identifiers.
 */
#include "core/utils/uuid.h"

#include <QRandomGenerator>

#include <array>

namespace quillora::utils {

QString newUuid()
{
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes {};
    // Each word gives four bytes, lowest first: byte 5 is bits 8 to 15 of words[1].
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<quint8>(words[i / 4] >> (8 * (i % 4)));
    // The high half of byte 6 becomes the version digit: 0xB7 turns into 0x47.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10, so this byte's first digit is 8, 9, a or b.
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);

    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append(u'-');
        text.append(QChar(digits[bytes[i] >> 4]));
        text.append(QChar(digits[bytes[i] & 0x0F]));
    }
    return text;
}

QString nameUuid(const QUuid& space, const QString& name)
{
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

} // namespace quillora::utils

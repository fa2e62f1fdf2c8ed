/*
 * Translates the library's enums to and from their stored names and formats byte counts for
 * display. Parsing does not fail: text outside the vocabulary takes a default.
 */
#include "features/library/domain/library_material.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

// Indexed by the enum's value in both directions, so the order must be that of
// LibraryMaterialType; a new type needs its name at the same position.
constexpr std::array<QStringView, 5> kLibraryTypeNames {u"book", u"pdf", u"video", u"image", u"document"};

} // namespace

QString LibraryMaterial::sizeLabel() const
{
    return librarySizeLabel(sizeBytes);
}

LibraryScope parseLibraryScope(const std::optional<QString>& text)
{
    return text && *text == u"general"_s ? LibraryScope::general : LibraryScope::school;
}

QString libraryScopeName(LibraryScope scope)
{
    return scope == LibraryScope::general ? u"general"_s : u"school"_s;
}

LibraryMaterialType parseLibraryMaterialType(const std::optional<QString>& text)
{
    // Testing the text in the condition skips the loop when there is none, so the dereference
    // below has a value.
    for (std::size_t i = 0; text && i < kLibraryTypeNames.size(); ++i) {
        if (*text == kLibraryTypeNames[i])
            return LibraryMaterialType(i);
    }
    return LibraryMaterialType::pdf;
}

QString libraryMaterialTypeName(LibraryMaterialType type)
{
    return kLibraryTypeNames[std::size_t(type)].toString();
}

QString materialStatusName(MaterialStatus status)
{
    switch (status) {
    case MaterialStatus::draft:
        return u"draft"_s;
    case MaterialStatus::pending:
        return u"pending"_s;
    case MaterialStatus::published:
        return u"published"_s;
    case MaterialStatus::rejected:
        break;
    }
    return u"rejected"_s;
}

QString librarySizeLabel(std::optional<qint64> bytes)
{
    if (!bytes || *bytes < 1)
        return {};
    static constexpr std::array<QStringView, 4> units {u"B", u"KB", u"MB", u"GB"};
    double value = double(*bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // The unrounded value is compared: 10239 bytes are 9.999 KB and read "10.0 KB", while 10240
    // read "10 KB".
    const int decimals = unit != 0 && value < 10 ? 1 : 0;
    return QString::number(value, 'f', decimals) + u' ' + units[unit].toString();
}

} // namespace quillora::library

#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace quillora::school {

// The bucket of a school's verification documents and branding pictures.
inline constexpr char16_t kSchoolDocumentsBucket[] = u"school-documents";

// The largest branding picture accepted: 4 MiB.
inline constexpr qsizetype kBrandingMaxBytes = 4 * 1024 * 1024;

// A branding picture over kBrandingMaxBytes.
class BrandingTooLarge : public std::runtime_error {
public:
    BrandingTooLarge()
        : std::runtime_error("branding image too large")
    {
    }
};

// A branding picture whose name has none of the accepted extensions.
class BrandingNotAnImage : public std::runtime_error {
public:
    BrandingNotAnImage()
        : std::runtime_error("branding file not an image")
    {
    }
};

// The lower-cased extension of a picked file's name when it is png, jpg, jpeg, webp or gif; none otherwise (a name
// without "." too). The content is not looked at.
[[nodiscard]] std::optional<QString> brandingExtension(const QString& fileName);
// The content type stored with a picture of that extension.
[[nodiscard]] QString brandingContentType(const QString& extension);
// "<school>/branding/<kind>_<epoch ms>.<extension>": every upload gets a path of its own.
[[nodiscard]] QString brandingPath(
    const QString& schoolId, const QString& kind, qint64 epochMs, const QString& extension);
// The school column a kind writes: `badge_path` for "badge", `banner_path` for any other kind.
[[nodiscard]] QString brandingColumn(const QString& kind);

} // namespace quillora::school

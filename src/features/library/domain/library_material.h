#pragma once

#include <QString>

#include <optional>

namespace quillora::library {

// Who a material is for: its own school, or the general library every school shares. Stored by name.
enum class LibraryScope { school, general };

// The kinds of material, in the order every list of them shows. Stored by name.
enum class LibraryMaterialType { book, pdf, video, image, document };

// The status vocabulary of a material's row, stored by name.
enum class MaterialStatus { draft, pending, published, rejected };

// One material as the screens see it: read from a row of `library_material`, never changed.
struct LibraryMaterial {
    QString id;
    LibraryScope scope = LibraryScope::school;
    QString title;
    LibraryMaterialType materialType = LibraryMaterialType::pdf;
    QString authors;
    QString description;
    QString categoryName;
    std::optional<QString> storagePath;
    std::optional<qint64> sizeBytes;

    // The size as "1.5 KB", "10 KB", "5.0 GB"; empty without a size.
    [[nodiscard]] QString sizeLabel() const;
};

// Exactly "general" is the general library; anything else, none included, the school's.
[[nodiscard]] LibraryScope parseLibraryScope(const std::optional<QString>& text);
[[nodiscard]] QString libraryScopeName(LibraryScope scope);
// "book", "video", "image" and "document" name their type; anything else reads as a PDF.
[[nodiscard]] LibraryMaterialType parseLibraryMaterialType(const std::optional<QString>& text);
[[nodiscard]] QString libraryMaterialTypeName(LibraryMaterialType type);
[[nodiscard]] QString materialStatusName(MaterialStatus status);

// A byte count as the library writes it: at most three divisions by 1024 (GB is the largest unit), one decimal
// below 10 of a unit above bytes, a full stop as decimal mark; empty for none or less than 1.
[[nodiscard]] QString librarySizeLabel(std::optional<qint64> bytes);

} // namespace quillora::library

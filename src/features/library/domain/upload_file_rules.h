#pragma once

#include "features/library/domain/library_material.h"

#include <QString>
#include <QStringList>

namespace quillora::library {

// The extensions the file dialog offers, in its order.
[[nodiscard]] const QStringList& libraryUploadExtensions();
// The kind a file's name says, by its extension in any case: pdf, epub a book, the video and picture formats;
// anything else a document.
[[nodiscard]] LibraryMaterialType detectMaterialType(const QString& fileName);
// The name without its last extension ("Lesson 3" of "Lesson 3.PDF"); the whole name when it has no dot.
[[nodiscard]] QString nameWithoutExtension(const QString& fileName);

} // namespace quillora::library

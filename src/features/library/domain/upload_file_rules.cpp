/*
 * Sorts files for upload by name alone, without looking at their content.
 */
#include "features/library/domain/upload_file_rules.h"

using namespace Qt::StringLiterals;

namespace quillora::library {

const QStringList& libraryUploadExtensions()
{
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const QStringList extensions {u"pdf"_s, u"epub"_s, u"doc"_s, u"docx"_s, u"ppt"_s, u"pptx"_s, u"txt"_s,
        u"mp4"_s, u"mov"_s, u"mkv"_s, u"webm"_s, u"m4v"_s, u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
    return extensions;
}

LibraryMaterialType detectMaterialType(const QString& fileName)
{
    // Only the last dot counts: "notes.v2.PDF" gives "pdf". Without a dot the extension is empty
    // and the file ends up as a document.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    // These formats also stand in libraryUploadExtensions; a video format added only there would
    // be typed as a document.
    static const QStringList videos {u"mp4"_s, u"mov"_s, u"mkv"_s, u"webm"_s, u"m4v"_s};
    static const QStringList pictures {u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
    if (extension == u"pdf"_s)
        return LibraryMaterialType::pdf;
    if (extension == u"epub"_s)
        return LibraryMaterialType::book;
    if (videos.contains(extension))
        return LibraryMaterialType::video;
    if (pictures.contains(extension))
        return LibraryMaterialType::image;
    return LibraryMaterialType::document;
}

QString nameWithoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

} // namespace quillora::library

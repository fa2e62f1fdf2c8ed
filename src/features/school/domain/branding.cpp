/*
 * Turns a picked file's name into what an upload needs: the accepted extension, from it the
 * content type and the storage path, and from the kind the column to write.
 */
#include "features/school/domain/branding.h"

using namespace Qt::StringLiterals;

namespace quillora::school {

std::optional<QString> brandingExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    // Only the text after the last dot counts: "Logo.final.PNG" gives "png", while "logo." leaves
    // an empty text that matches nothing.
    const QString extension = fileName.mid(dot + 1).toLower();
    for (const QString& accepted : {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s}) {
        if (extension == accepted)
            return extension;
    }
    return std::nullopt;
}

QString brandingContentType(const QString& extension)
{
    // Both spellings share the one standard type, image/jpeg; the others keep their name, so "png"
    // gives "image/png".
    if (extension == u"jpg" || extension == u"jpeg")
        return u"image/jpeg"_s;
    return u"image/"_s + extension;
}

QString brandingPath(const QString& schoolId, const QString& kind, qint64 epochMs, const QString& extension)
{
    return schoolId + u"/branding/"_s + kind + u'_' + QString::number(epochMs) + u'.' + extension;
}

QString brandingColumn(const QString& kind)
{
    return kind == u"badge" ? u"badge_path"_s : u"banner_path"_s;
}

} // namespace quillora::school

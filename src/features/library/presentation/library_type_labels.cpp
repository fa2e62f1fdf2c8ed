/*
 * Gives each kind of material its label, icon and accent colour. The three switches share one
 * shape: document leaves the switch and takes the return after it, which gives every path a value.
 */
#include "features/library/presentation/library_type_labels.h"

#include "core/theme/icon.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::library {

QString localizedLabel(LibraryMaterialType type, const l10n::AppLocalizations& catalogue)
{
    switch (type) {
    case LibraryMaterialType::book:
        return catalogue.libraryTypeBook();
    case LibraryMaterialType::pdf:
        return catalogue.libraryTypePdf();
    case LibraryMaterialType::video:
        return catalogue.libraryTypeVideo();
    case LibraryMaterialType::image:
        return catalogue.libraryTypeImage();
    case LibraryMaterialType::document:
        break;
    }
    return catalogue.libraryTypeDocument();
}

// The names are plain strings that the compiler cannot check, so a new one has to exist in the
// icon font.
QString libraryTypeIcon(LibraryMaterialType type)
{
    switch (type) {
    case LibraryMaterialType::book:
        return u"menu_book"_s;
    case LibraryMaterialType::pdf:
        return u"picture_as_pdf"_s;
    case LibraryMaterialType::video:
        return u"play_circle_outline"_s;
    case LibraryMaterialType::image:
        return u"image"_s;
    case LibraryMaterialType::document:
        break;
    }
    return u"description"_s;
}

// Only the book's colour comes from the theme, resolved at the time of the call; the others are
// fixed. A caller that keeps the result keeps that moment's book colour, which is why it matters
// when this is called.
QColor libraryTypeAccent(LibraryMaterialType type)
{
    switch (type) {
    case LibraryMaterialType::book:
        return theme::resolveColor(theme::ColorRole::primary);
    case LibraryMaterialType::pdf:
        return QColor(0xC0, 0x39, 0x2B);
    case LibraryMaterialType::video:
        return QColor(0x8E, 0x44, 0xAD);
    case LibraryMaterialType::image:
        return QColor(0x2E, 0x86, 0xC1);
    case LibraryMaterialType::document:
        break;
    }
    return QColor(0x11, 0x7A, 0x65);
}

} // namespace quillora::library

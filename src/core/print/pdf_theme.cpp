/*
 * Registers the font files with Qt and holds the resulting family names for the process.
 * pdfTheme() and pdfThemeNow() share one held theme, and refreshPdfFonts() uses the ids noted at
 * registration to replace the fonts. This state is static and has no lock.
 */
#include "core/print/pdf_theme.h"

#include "core/theme/fonts.h"

#include <QFontDatabase>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::print {
namespace {

std::optional<PdfTheme>& heldTheme()
{
    static std::optional<PdfTheme> theme;
    return theme;
}

QString& assetsFolder()
{
    static QString folder;
    return folder;
}

QList<int>& registeredIds()
{
    static QList<int> ids;
    return ids;
}

// Registers one font file and gives its family.
QString registerFont(const QString& assetName)
{
    const QString folder = assetsFolder().isEmpty() ? theme::defaultAssetsFolder() : assetsFolder();
    const QString path = theme::fontAssetPath(folder, assetName);
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // Noted before the check below, so that a later refresh also removes a font that gave no
    // family.
    if (id >= 0)
        registeredIds().append(id);
    if (families.isEmpty())
        throw std::runtime_error((u"The font "_s + path + u" cannot be read"_s).toStdString());
    return families.first();
}

PdfTheme loadTheme()
{
    PdfTheme theme;
    theme.sansFamily = registerFont(u"assets/fonts/Inter-Regular.ttf"_s);
    // The name is not needed: the bold file joins the regular one's family and is picked by
    // weight.
    registerFont(u"assets/fonts/Inter-Bold.ttf"_s);
    theme.serifFamily = registerFont(u"assets/fonts/NotoSerif-Regular.ttf"_s);
    registerFont(u"assets/fonts/NotoSerif-Bold.ttf"_s);
    theme.monoFamily = registerFont(u"assets/fonts/LiberationMono-Regular.ttf"_s);
    return theme;
}

} // namespace

QString PdfTheme::family(FontFace face) const
{
    switch (face) {
    case FontFace::serif:
    case FontFace::serifBold:
        return serifFamily;
    case FontFace::mono:
        return monoFamily;
    case FontFace::regular:
    case FontFace::bold:
        break;
    }
    return sansFamily;
}

// Awaits nothing: a first call reads the fonts on the calling thread.
QCoro::Task<PdfTheme> pdfTheme()
{
    co_return pdfThemeNow();
}

PdfTheme pdfThemeNow()
{
    if (!heldTheme())
        heldTheme() = loadTheme();
    return *heldTheme();
}

void refreshPdfFonts()
{
    if (!heldTheme())
        return;
    for (const int id : std::as_const(registeredIds()))
        QFontDatabase::removeApplicationFont(id);
    // Emptied before loading, which adds the new ids to the same list.
    registeredIds().clear();
    heldTheme() = loadTheme();
}

// Takes effect at the next load; a theme already held stays until refreshPdfFonts().
void setPdfAssetsFolder(QString folder)
{
    assetsFolder() = std::move(folder);
}

} // namespace quillora::print

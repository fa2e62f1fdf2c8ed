/*
 * Maps font asset names to files in the assets folder and registers those files with Qt. Loading
 * walks the fixed list, resolves each path and collects the families found and the assets that
 * failed.
 */
#include "core/theme/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

#include <array>

using namespace Qt::StringLiterals;

namespace quillora::theme {
namespace {
Q_LOGGING_CATEGORY(fontsLog, "quillora.theme.fonts")
constexpr QLatin1StringView assetPrefix = "assets/"_L1;
} // namespace

std::span<const FontAsset> fontAssets()
{
    static const std::array assets {
        FontAsset {"assets/fonts/Inter-Regular.ttf"_L1, "fonts/Inter-Regular.otf"_L1},
        FontAsset {"assets/fonts/Inter-Bold.ttf"_L1, "fonts/Inter-Bold.otf"_L1},
        FontAsset {"assets/fonts/NotoSerif-Regular.ttf"_L1, "fonts/NotoSerif-Regular.ttf"_L1},
        FontAsset {"assets/fonts/NotoSerif-Bold.ttf"_L1, "fonts/NotoSerif-Bold.ttf"_L1},
        FontAsset {"assets/fonts/MaterialIcons-Regular.ttf"_L1, "fonts/MaterialIcons-Regular.ttf"_L1},
    };
    return assets;
}

// Tries the list first, since a listed file may differ in extension. Otherwise the "assets/"
// prefix is dropped: "assets/images/a.png" becomes "<folder>/images/a.png", and a name without the
// prefix is joined unchanged.
QString fontAssetPath(const QString& assetsFolder, QStringView assetName)
{
    for (const FontAsset& asset : fontAssets()) {
        if (asset.assetName == assetName)
            return QDir(assetsFolder).filePath(QString(asset.fileName));
    }
    const QStringView relative = assetName.startsWith(assetPrefix) ? assetName.sliced(assetPrefix.size()) : assetName;
    return QDir(assetsFolder).filePath(relative.toString());
}

LoadedFonts loadFonts(const QString& assetsFolder)
{
    LoadedFonts loaded;
    for (const FontAsset& asset : fontAssets()) {
        const QString path = fontAssetPath(assetsFolder, QString(asset.assetName));
        // Returns -1 on failure; that font is recorded as missing and the loop goes on to the
        // next.
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qCWarning(fontsLog).noquote() << "Font unavailable (using the system's):" << path;
            loaded.missing.append(QString(asset.assetName));
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // Regular and bold files of one typeface can report the same family, which is listed
            // once.
            if (!loaded.families.contains(family))
                loaded.families.append(family);
        }
    }
    return loaded;
}

QString defaultAssetsFolder()
{
    // Needs the QCoreApplication to exist, as the path comes from it.
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"data/assets"_s);
}

} // namespace quillora::theme

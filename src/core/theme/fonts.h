#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <span>

namespace quillora::theme {

// A font the application asks for by its asset name, and the file the assets folder holds for it
// (the packaged Inter comes as OpenType).
struct FontAsset {
    QLatin1StringView assetName;
    QLatin1StringView fileName;
};
std::span<const FontAsset> fontAssets();

// The file of an asset name inside the assets folder ("assets/fonts/Inter-Regular.ttf" is
// "<assets>/fonts/Inter-Regular.otf"); names outside the list keep their own file name.
QString fontAssetPath(const QString& assetsFolder, QStringView assetName);

struct LoadedFonts {
    QStringList families;
    QStringList missing; // asset names whose file is absent or unreadable
};

// Registers every font of the list with Qt. A missing file is logged and skipped: the interface then
// falls back to the system's fonts.
LoadedFonts loadFonts(const QString& assetsFolder);

// data/assets beside the executable.
QString defaultAssetsFolder();

} // namespace quillora::theme

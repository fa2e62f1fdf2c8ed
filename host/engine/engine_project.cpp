/*
 * Derives the engine's paths from one data folder by joining names, without checking that anything
 * exists. Arguments and options stay empty; main() fills in the arguments afterwards.
 */
#include "engine_project.h"

#include "quillora/engine/engine_api.h"

#include <QDir>

namespace quillora::engine {

EngineProject EngineProject::fromDataFolder(const QString& dataFolder)
{
    const QDir data(dataFolder);
    EngineProject project;
    project.assetsPath = data.filePath(QStringLiteral("assets"));
    project.icuDataPath = data.filePath(QStringLiteral("icudtl.dat"));
    project.applicationLibraryPath = data.filePath(QStringLiteral("app.so"));
    project.entrypointName = QString::fromLatin1(defaultEntrypointName);
    return project;
}

} // namespace quillora::engine

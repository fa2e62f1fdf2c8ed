#pragma once

#include <QString>

#include <string>
#include <vector>

namespace quillora::engine {

// Where the engine finds the application and its resources, and what it hands the entry point.
struct EngineProject {
    QString assetsPath;
    QString icuDataPath;
    QString applicationLibraryPath;
    QString entrypointName;
    std::vector<std::string> entrypointArguments;
    std::vector<int> options;

    // The layout of the "data" folder beside the executable: app.so, icudtl.dat and assets/.
    static EngineProject fromDataFolder(const QString& dataFolder);
};

} // namespace quillora::engine

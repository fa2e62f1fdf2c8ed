/*
 * Opens the host's own libraries by name and looks up their entry functions. A static table keeps
 * each opened library, so later calls for the same name go straight to the symbol lookup.
 */
#include "companion_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <memory>

namespace quillora::host {

QFunctionPointer resolveCompanion(const QString& name, const char* symbol, QString* error)
{
    // Opened libraries stay open: their code answers the channels until the process ends.
    static QHash<QString, std::shared_ptr<QLibrary>> opened;
    std::shared_ptr<QLibrary>& library = opened[name];
    if (!library) {
        // "host_printing" becomes data/host_printing beside the executable; QLibrary tries the
        // platform's prefix and suffix itself.
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + name);
        auto candidate = std::make_shared<QLibrary>(path);
        if (!candidate->load()) {
            *error = candidate->errorString();
            // Looking up opened[name] inserted a null entry. Removing it leaves `library`
            // dangling, so the function must return without using it again.
            opened.remove(name);
            return nullptr;
        }
        library = std::move(candidate);
    }
    const QFunctionPointer entry = library->resolve(symbol);
    if (!entry)
        *error = library->errorString();
    return entry;
}

} // namespace quillora::host

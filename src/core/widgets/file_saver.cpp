/*
 * Provides a function that asks for a path, writes the bytes there and returns true; an empty path
 * from the dialog ends it with false before any file is opened.
 */
#include "core/widgets/file_saver.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace quillora::widgets {

const state::Provider<FileSaver> fileSaverProvider = state::provider<FileSaver>(
    [](state::Ref&) -> FileSaver {
        return [](QWidget* context, const QString& suggestedName, const QByteArray& bytes) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
            const QString path = QFileDialog::getSaveFileName(context, {}, QDir(folder).filePath(suggestedName));
            if (path.isEmpty())
                return false;
            QSaveFile file(path);
            // The first failing step ends the chain. The target is replaced in commit(), so a
            // short write leaves an existing file as it was.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw std::runtime_error(file.errorString().toStdString());
            return true;
        };
    },
    state::keepAlive);

} // namespace quillora::widgets

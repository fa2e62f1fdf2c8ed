#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillora::platform {

// The system's file-open dialog through the file_selector plug-in, with one type group (its label and the
// extensions without dots); the chosen path, or none when the user chose nothing.
QCoro::Task<std::optional<QString>> openFile(QString label, QStringList extensions);

} // namespace quillora::platform

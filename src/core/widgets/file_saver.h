#pragma once

#include "core/state/provider.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace quillora::widgets {

// Saves bytes for the user under a name they confirm: true once written, false when they cancelled. A failure
// to write throws.
using FileSaver = std::function<bool(QWidget* context, const QString& suggestedName, const QByteArray& bytes)>;

// The system's save dialog, opened in the Downloads folder with the suggested name; the file is written whole
// or not at all (kept). Tests override it.
extern const state::Provider<FileSaver> fileSaverProvider;

} // namespace quillora::widgets

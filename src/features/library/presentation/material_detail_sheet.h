#pragma once

#include "features/library/domain/library_material.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace quillora::library {

// A material's detail sheet: its banner, title, authors, tags, description, "Open in viewer" (which closes the
// sheet and opens the viewer over the window) and, with `canRemove`, the removal after a confirmation. It
// completes when the sheet closes.
QCoro::Task<> showMaterialDetail(QWidget* context, LibraryMaterial material, bool canRemove);

} // namespace quillora::library

#pragma once

#include <QString>

namespace quillora::widgets {

// Why a file chosen for an import could not be read.
enum class ImportFileFailure { notAWorkbook, tooLarge, tooManyRows, tooManyColumns };

// What the import pages say about it, in the interface language.
QString importFileFailureText(ImportFileFailure failure);

} // namespace quillora::widgets

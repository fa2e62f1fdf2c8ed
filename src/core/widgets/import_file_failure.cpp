/*
 * Maps each reason for a refused import file to its message in the catalogue in force at the call.
 */
#include "core/widgets/import_file_failure.h"

#include "core/widgets/interface_texts.h"

namespace quillora::widgets {

QString importFileFailureText(ImportFileFailure failure)
{
    const UiTexts& texts = uiTexts();
    switch (failure) {
    case ImportFileFailure::notAWorkbook:
        return texts.importFileNotWorkbook();
    case ImportFileFailure::tooLarge:
        return texts.importFileTooLarge();
    case ImportFileFailure::tooManyRows:
        return texts.importFileTooManyRows();
    case ImportFileFailure::tooManyColumns:
        return texts.importFileTooManyColumns();
    }
    // Reached only by a value outside the enumerators, which the switch leaves without a case.
    return texts.importFileNotWorkbook();
}

} // namespace quillora::widgets

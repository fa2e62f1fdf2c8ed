#pragma once

#include "core/widgets/import_file_failure.h"
#include "data/spreadsheet/xlsx_reader.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillora::spreadsheet {

// A file chosen for an import and what reading it gave.
struct ChosenTable {
    QString fileName;
    Table table;
    std::optional<widgets::ImportFileFailure> failure; // set: the table is empty
};

// The file dialog with one "Spreadsheet" group (xlsx and csv), then the whole file read as readImportFile says;
// none when the user chose nothing. A file that cannot be opened throws.
QCoro::Task<std::optional<ChosenTable>> chooseImportTable();

// The same reading for a file already chosen.
ChosenTable readChosenFile(const QString& path);

} // namespace quillora::spreadsheet

/*
 * Lets the user pick a spreadsheet and turns it into a table or a failure for the import screen.
 * The path from the dialog goes to readChosenFile, which loads the whole file and hands it to
 * readImportFile. A SpreadsheetError becomes a value of the widgets' own enum, while any other
 * error passes on to the caller.
 */
#include "data/spreadsheet/import_file_choice.h"

#include "core/platform/file_selector.h"
#include "core/widgets/interface_texts.h"
#include "data/spreadsheet/import_table.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::spreadsheet {

namespace {

widgets::ImportFileFailure failureOf(SpreadsheetError::Reason reason)
{
    switch (reason) {
    case SpreadsheetError::Reason::notAWorkbook:
        return widgets::ImportFileFailure::notAWorkbook;
    case SpreadsheetError::Reason::tooLarge:
        return widgets::ImportFileFailure::tooLarge;
    case SpreadsheetError::Reason::tooManyRows:
        return widgets::ImportFileFailure::tooManyRows;
    case SpreadsheetError::Reason::tooManyColumns:
        return widgets::ImportFileFailure::tooManyColumns;
    }
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return widgets::ImportFileFailure::notAWorkbook;
}

} // namespace

ChosenTable readChosenFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    ChosenTable chosen {QFileInfo(path).fileName(), {}, std::nullopt};
    try {
        // When readImportFile throws, the assignment never happens, so the table stays empty
        // beside the failure.
        chosen.table = readImportFile(chosen.fileName, file.readAll());
    } catch (const SpreadsheetError& error) {
        chosen.failure = failureOf(error.reason());
    }
    return chosen;
}

QCoro::Task<std::optional<ChosenTable>> chooseImportTable()
{
    const QString label = widgets::uiTexts().studentImportFileTypeSpreadsheet();
    const QStringList extensions {u"xlsx"_s, u"csv"_s};
    const std::optional<QString> path = co_await platform::openFile(label, extensions);
    if (!path)
        co_return std::nullopt;
    co_return readChosenFile(*path);
}

} // namespace quillora::spreadsheet

/*
 * Writes a minimal one-sheet workbook as XML text, zips it into a temporary file and returns that
 * file's bytes. The cell loop builds the sheet, and the fixed parts around it lead a reader from
 * the workbook to the sheet and its styles.
 */
#include "support/xlsx_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace quillora::testing {

QByteArray xlsxWorkbook(const XlsxRows& rows)
{
    QByteArray sheet
        = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Row numbers start at 1 in a sheet. Cells carry no reference, so their order alone gives
        // the column, and an empty text still writes a cell to hold its place.
        sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (const XlsxCell& cell : rows.at(r)) {
            if (cell.value) {
                // Style 1 is the second entry of cellXfs, the date format: 45292 shows as
                // 2024-01-01. Seventeen significant digits bring a double back exactly.
                sheet += QByteArray(cell.date ? "<c s=\"1\"><v>" : "<c><v>") + QByteArray::number(*cell.value, 'g', 17)
                    + "</v></c>";
            } else {
                // Escaping keeps characters such as < and & from breaking the XML, and xml:space
                // keeps spaces at the ends.
                sheet += R"(<c t="inlineStr"><is><t xml:space="preserve">)" + cell.text.toHtmlEscaped().toUtf8()
                    + "</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The sheet is found through rId1, which the relationships map to a path relative to xl/.
    const std::pair<const char*, QByteArray> parts[] = {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml",
            R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/styles.xml",
            R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        // The last argument 0 leaves the buffer with `parts`. libzip reads it only in zip_close,
        // so `parts` must live until then.
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
    }
    // The archive is written here, so the file can be read only afterwards.
    zip_close(zip);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The bytes are in memory before the temporary folder is removed on return.
    return file.readAll();
}

} // namespace quillora::testing

#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <stdexcept>

namespace quillora::spreadsheet {

// Rows of cell texts, in file order.
using Table = QList<QStringList>;

// Bounds on an untrusted workbook.
struct XlsxLimits {
    qint64 maxUncompressedBytes = 64 * 1024 * 1024; // all the parts read, inflated
    int maxRows = 100000;
    int maxColumns = 500;
};

// A file that cannot be read as a workbook, or one beyond the limits; what() says which, for the user.
class SpreadsheetError : public std::runtime_error {
public:
    enum class Reason { notAWorkbook, tooLarge, tooManyRows, tooManyColumns };
    SpreadsheetError(Reason reason, const char* text)
        : std::runtime_error(text)
        , m_reason(reason)
    {
    }
    // Which limit or fault, for a screen's own message.
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The first sheet of an xlsx workbook: every row from the first to the last used one, each as wide as the widest
// used row (blank and short rows padded with empty texts). Cells are trimmed texts: strings (shared, inline and
// rich text, runs joined), whole numbers as digits ("600000000"), other numbers in their shortest form ("12.5"),
// booleans "true"/"false", dates "YYYY-MM-DD", times "HH:MM:SS", dates with a time in ISO-8601 UTC with
// milliseconds. A workbook without sheets gives an empty table. Document type declarations are refused, so no
// entity is ever expanded.
Table readXlsx(const QByteArray& bytes, const XlsxLimits& limits = {});

} // namespace quillora::spreadsheet

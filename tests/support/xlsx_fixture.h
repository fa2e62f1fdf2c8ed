#pragma once

// Workbooks made by tests and benchmarks: one sheet of inline strings, numbers and dates, zipped with libzip.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillora::testing {

// One cell: a text, or a number (shown as a date when `date` is set: days since 1899-12-30).
struct XlsxCell {
    XlsxCell(QString text)
        : text(std::move(text))
    {
    }
    XlsxCell(const char* text)
        : text(QString::fromUtf8(text))
    {
    }
    static XlsxCell number(double value, bool date = false)
    {
        XlsxCell cell {QString()};
        cell.value = value;
        cell.date = date;
        return cell;
    }

    QString text;
    std::optional<double> value;
    bool date = false;
};

using XlsxRows = QList<QList<XlsxCell>>;

// A workbook whose only sheet holds the rows from A1.
QByteArray xlsxWorkbook(const XlsxRows& rows);

} // namespace quillora::testing

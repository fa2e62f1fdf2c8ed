#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QStringView>

#include <vector>

struct sqlite3_stmt;

namespace quillora::local::detail {

// The values of one downloaded row as SQLite stores them, ready to bind: whole numbers as integers, true and
// false as 1 and 0, text as UTF-8 (objects and arrays as their JSON text), absent members as NULL. The text of
// the whole row sits in one buffer, reused from row to row, and is bound without a copy; text read in place from
// a row's JSON text is bound from there, and must outlive the binding.
class BoundRow {
public:
    void clear();
    void add(const QJsonValue& value);
    void addText(QStringView text);
    // UTF-8 text bound from where it lies.
    void addUtf8(QByteArrayView text);
    // One value per column, read from the members of a row's JSON object text (`columns`: the names in UTF-8);
    // absent members are NULL, unknown ones ignored, and text that is no object gives NULL throughout.
    void addJsonColumns(QByteArrayView object, const std::vector<QByteArray>& columns);
    void addInteger(qint64 value);
    void addNull();
    // Binds the values from parameter `first` on; SQLite's code of the first bind that failed, else SQLITE_OK.
    int bind(sqlite3_stmt* statement, int first) const;

private:
    enum class Kind { null, integer, real, text };
    struct Cell {
        Kind kind = Kind::null;
        qint64 integer = 0;
        double real = 0;
        qsizetype from = 0;
        qsizetype size = 0;
        const char* outside = nullptr; // text lying elsewhere than in m_text
    };

    // The cell of one member's value as it stands in the JSON text.
    Cell jsonCell(QByteArrayView value);
    Cell textCell(QByteArrayView utf8);

    std::vector<Cell> m_cells;
    QByteArray m_text;
};

} // namespace quillora::local::detail

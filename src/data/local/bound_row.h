#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>

#include <vector>

struct sqlite3_stmt;

namespace quillora::local::detail {

// The values of one downloaded row as SQLite stores them, ready to bind: whole numbers as integers, true and
// false as 1 and 0, text as UTF-8 (objects and arrays as their JSON text), absent members as NULL. The text of
// the whole row sits in one buffer, reused from row to row, and is bound without a copy.
class BoundRow {
public:
    void clear();
    void add(const QJsonValue& value);
    void addText(QStringView text);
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
    };

    std::vector<Cell> m_cells;
    QByteArray m_text;
};

} // namespace quillora::local::detail

#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace quillora::l10n_gen {

// One plain message of the table, texts unescaped.
struct MessageRow {
    QString key;
    QString english;
    QString french;
    int line = 0;
};

// A fault in the message table; `line` is 1-based, 0 when the fault concerns the whole table.
class TableError : public std::runtime_error {
public:
    TableError(int line, const QString& message);
    int line() const { return m_line; }

private:
    int m_line;
};

// Reads the tab-separated message table (header `key en fr en_from fr_from`, one line per key).
// Rejects anything the catalogue cannot be generated from, or should not be: a malformed line, a key that is
// not a plain identifier, a duplicate key, an empty or blank text, an unknown escape, a control character
// or a no-break space in a text, and an `equal` mark that disagrees with the texts.
std::vector<MessageRow> readMessageTable(const QByteArray& content);

} // namespace quillora::l10n_gen

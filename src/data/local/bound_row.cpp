/*
 * Collects the values of one row as typed cells and binds them to consecutive parameters of a
 * SQLite statement. A text cell names its bytes either by an offset into the shared buffer, which
 * stays valid when the buffer grows and moves, or by a pointer to bytes held elsewhere. A caller
 * clears the row, adds values in parameter order, binds them and runs the statement before it
 * changes the row or the source text, because SQLite gets pointers and makes no copy.
 */
#include "data/local/bound_row.h"

#include "data/local/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <algorithm>

#include <sqlite3.h>

namespace quillora::local::detail {

void BoundRow::clear()
{
    m_cells.clear();
    m_text.resize(0);
}

void BoundRow::addText(QStringView text)
{
    // The required space is an upper bound, so the buffer grows to it and is then cut back to
    // where the encoder stopped. With 5 bytes in the buffer, "é" ends at 7 and gives a cell from 5
    // of size 2.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype from = m_text.size();
    m_text.resize(from + encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(m_text.data() + from, text);
    m_text.resize(end - m_text.constData());
    m_cells.push_back({Kind::text, 0, 0, from, m_text.size() - from});
}

BoundRow::Cell BoundRow::textCell(QByteArrayView utf8)
{
    // The cell is returned rather than appended, so that jsonCell() can place it in a column's
    // slot.
    const qsizetype from = m_text.size();
    m_text.append(utf8.data(), utf8.size());
    return {Kind::text, 0, 0, from, utf8.size()};
}

void BoundRow::addUtf8(QByteArrayView text)
{
    m_cells.push_back({Kind::text, 0, 0, 0, text.size(), text.data()});
}

BoundRow::Cell BoundRow::jsonCell(QByteArrayView value)
{
    if (value.isEmpty())
        return {};
    switch (value.front()) {
    case '"': {
        // Cuts off both quotes, so the value must be a whole string token: four bytes with quotes
        // give the two between them.
        const QByteArrayView inside = value.sliced(1, value.size() - 2);
        // Without a backslash the bytes are already the text, and the cell points into the JSON
        // itself.
        if (!inside.contains('\\'))
            return {Kind::text, 0, 0, 0, inside.size(), inside.data()};
        const qsizetype from = m_text.size();
        // A failed decoding may have written part of the text; the buffer goes back to its old
        // size and the value becomes NULL.
        if (!appendJsonUnescaped(inside, m_text)) {
            m_text.resize(from);
            return {};
        }
        return {Kind::text, 0, 0, from, m_text.size() - from};
    }
    case 't':
        // The first letter only picks the case; a token that is not the full word becomes NULL.
        return value == "true" ? Cell {Kind::integer, 1} : Cell {};
    case 'f':
        return value == "false" ? Cell {Kind::integer, 0} : Cell {};
    case 'n':
        return {};
    case '{':
    case '[': {
        // Kept as the JSON text the rest of the program writes for such a value.
        const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray());
        return document.isNull() ? Cell {} : textCell(document.toJson(QJsonDocument::Compact));
    }
    default: {
        JsonNumber number;
        if (!readJsonNumber(value, number))
            return {};
        return number.whole ? Cell {Kind::integer, number.integer} : Cell {Kind::real, 0, number.real};
    }
    }
}

void BoundRow::addJsonColumns(QByteArrayView object, const std::vector<QByteArray>& columns)
{
    // The slots start as NULL, so members may come in any order and missing ones need no work.
    // With the id already added, `first` is 1 and two columns take cells 1 and 2.
    const std::size_t first = m_cells.size();
    m_cells.resize(first + columns.size());
    JsonMembers members(object);
    JsonMember member;
    QByteArray unescapedName;
    while (members.next(member)) {
        QByteArrayView name = member.name;
        if (name.contains('\\')) {
            unescapedName.resize(0);
            appendJsonUnescaped(name, unescapedName);
            name = unescapedName;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == name) {
                // A member that occurs twice overwrites its slot, so the last one counts.
                m_cells[first + i] = jsonCell(member.value);
                break;
            }
        }
    }
    // Members read before the text proved broken are dropped too; cells added before this call
    // stay.
    if (!members.complete())
        std::fill(m_cells.begin() + qsizetype(first), m_cells.end(), Cell {});
}

void BoundRow::addInteger(qint64 value)
{
    m_cells.push_back({Kind::integer, value});
}

void BoundRow::addNull()
{
    m_cells.push_back({});
}

void BoundRow::add(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        m_cells.push_back({Kind::integer, value.toBool() ? 1 : 0});
        break;
    case QJsonValue::Double: {
        // Whole numbers were read as integers.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::Double)
            m_cells.push_back({Kind::real, 0, number.toDouble()});
        else
            m_cells.push_back({Kind::integer, number.toLongLong()});
        break;
    }
    case QJsonValue::String: {
        // As text parameters are bound: a null string is NULL.
        const QString text = value.toString();
        if (text.isNull())
            m_cells.push_back({});
        else
            addText(text);
        break;
    }
    case QJsonValue::Array:
        addText(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
        break;
    case QJsonValue::Object:
        addText(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
        break;
    default:
        m_cells.push_back({});
        break;
    }
}

int BoundRow::bind(sqlite3_stmt* statement, int first) const
{
    int index = first;
    for (const Cell& cell : m_cells) {
        int rc = SQLITE_OK;
        switch (cell.kind) {
        case Kind::null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case Kind::integer:
            rc = sqlite3_bind_int64(statement, index, cell.integer);
            break;
        case Kind::real:
            rc = sqlite3_bind_double(statement, index, cell.real);
            break;
        case Kind::text:
            // The address is taken only now, since the buffer may have moved while the row was
            // filled. It must stay valid until the statement has run.
            rc = sqlite3_bind_text64(statement, index, cell.outside ? cell.outside : m_text.constData() + cell.from,
                sqlite3_uint64(cell.size), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            return rc;
        ++index;
    }
    return SQLITE_OK;
}

} // namespace quillora::local::detail

#include "data/local/bound_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <sqlite3.h>

namespace quillora::local::detail {

void BoundRow::clear()
{
    m_cells.clear();
    m_text.resize(0);
}

void BoundRow::addText(QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype from = m_text.size();
    m_text.resize(from + encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(m_text.data() + from, text);
    m_text.resize(end - m_text.constData());
    m_cells.push_back({Kind::text, 0, 0, from, m_text.size() - from});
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
            rc = sqlite3_bind_text64(statement, index, m_text.constData() + cell.from, sqlite3_uint64(cell.size),
                SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            return rc;
        ++index;
    }
    return SQLITE_OK;
}

} // namespace quillora::local::detail

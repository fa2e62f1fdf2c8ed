/*
 * Composes the what() text, such as "no such column: x (code 1)", while message and code also stay
 * separately readable.
 */
#include "data/local/database_error.h"

namespace quillora::local {

DatabaseError::DatabaseError(int extendedCode, const QString& message, const QString& sql)
    : std::runtime_error(QStringLiteral("%1 (code %2)").arg(message).arg(extendedCode).toStdString())
    , m_extendedCode(extendedCode)
    , m_message(message)
    , m_sql(sql)
{
}

} // namespace quillora::local

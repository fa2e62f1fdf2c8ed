/*
 * Builds the refusal's exception, composing its message once so that what() can return a pointer
 * that lives as long as the exception.
 */
#include "core/product/product_service_error.h"

namespace quillora::product {

// The message reads m_code because `code` has already been moved from.
ProductServiceException::ProductServiceException(int status, QString code, QJsonObject body, bool answeredJson)
    : m_status(status)
    , m_code(std::move(code))
    , m_body(std::move(body))
    , m_answeredJson(answeredJson)
    , m_what(QByteArrayLiteral("Product service refused (") + QByteArray::number(status) + QByteArrayLiteral("): ")
          + (m_code.isEmpty() ? QByteArrayLiteral("no error code") : m_code.toUtf8()))
{
}

} // namespace quillora::product

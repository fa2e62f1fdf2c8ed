#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <exception>

namespace quillora::product {

// A refusal of the product's HTTP service: any answer other than 200 and 201. `code()` is the "error" member of the
// answer's JSON object (empty when it has none); `body()` the whole object; `answeredJson()` whether the answer
// was a JSON object at all (a gateway's error page is not).
class ProductServiceException : public std::exception {
public:
    ProductServiceException(int status, QString code, QJsonObject body = {}, bool answeredJson = true);

    int status() const { return m_status; }
    const QString& code() const { return m_code; }
    const QJsonObject& body() const { return m_body; }
    bool answeredJson() const { return m_answeredJson; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_status;
    QString m_code;
    QJsonObject m_body;
    bool m_answeredJson;
    QByteArray m_what;
};

// A 200 answer whose body is not JSON.
class ProductServiceFormatException : public std::exception {
public:
    const char* what() const noexcept override { return "The product service answered something other than JSON"; }
};

} // namespace quillora::product

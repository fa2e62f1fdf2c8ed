/*
 * Sends the sign-up requests through a shared client and reduces each JSON answer to an address, a
 * plain completion or a yes or no. claim and registerSchool let failures reach the caller, whereas
 * phoneAvailable absorbs those of its request.
 */
#include "features/sign_up/data/sign_up_service.h"

#include "core/product/product_service_client.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

SignUpService::SignUpService(std::shared_ptr<product::ProductServiceClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QString> SignUpService::claim(QString path, QJsonObject body) const
{
    // The local copy lives in the coroutine's frame and keeps the client alive until the answer
    // arrives, even if this service is destroyed meanwhile. No member is touched after the
    // co_await.
    const std::shared_ptr<product::ProductServiceClient> client = m_client;
    auto posting = client->post(std::move(path), std::move(body));
    const QJsonValue answer = co_await std::move(posting);
    const QJsonValue email = answer.toObject().value(u"email"_s);
    // toObject gives an empty object for any other JSON value, so a wrong answer ends here rather
    // than at the lookup.
    if (!answer.isObject() || !email.isString() || email.toString().isEmpty())
        throw std::runtime_error("The sign-up service answered without an e-mail address");
    co_return email.toString();
}

QCoro::Task<> SignUpService::registerSchool(QJsonObject body) const
{
    const std::shared_ptr<product::ProductServiceClient> client = m_client;
    auto posting = client->post(u"/school/signup"_s, std::move(body));
    const QJsonValue answer = co_await std::move(posting);
    // Any object counts as success, even an empty one; its entries are not read.
    if (!answer.isObject())
        throw std::runtime_error("The sign-up service answered something other than a JSON object");
}

QCoro::Task<bool> SignUpService::phoneAvailable(QString phone) const
{
    // An empty phone is answered without a request.
    if (phone.isEmpty())
        co_return true;
    const std::shared_ptr<product::ProductServiceClient> client = m_client;
    QJsonObject body;
    body.insert(u"phone"_s, phone);
    bool taken = false;
    try {
        auto posting = client->post(u"/parent/phone-available"_s, std::move(body));
        const QJsonValue answer = co_await std::move(posting);
        const QJsonValue available = answer.toObject().value(u"available"_s);
        taken = available.isBool() && !available.toBool();
    } catch (...) {
        taken = false;
    }
    co_return !taken;
}

} // namespace quillora::sign_up

#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace quillora::product {
class ProductServiceClient;
}

namespace quillora::sign_up {

// The sign-up calls of the product's service, sent without a token.
class SignUpService {
public:
    explicit SignUpService(std::shared_ptr<product::ProductServiceClient> client);

    // POSTs a staff or pupil claim ("/staff/signup", "/student/signup"): the e-mail of the account made. A refusal
    // throws ProductServiceException; an answer without an e-mail throws std::runtime_error.
    QCoro::Task<QString> claim(QString path, QJsonObject body) const;
    // POSTs "/school/signup"; a refusal throws ProductServiceException.
    QCoro::Task<> registerSchool(QJsonObject body) const;
    // Whether no parent account uses the phone yet. Only a 200 answer whose "available" is exactly false says it
    // is taken: an empty phone, another status, an unreadable answer or no answer count as available.
    QCoro::Task<bool> phoneAvailable(QString phone) const;

private:
    std::shared_ptr<product::ProductServiceClient> m_client;
};

} // namespace quillora::sign_up

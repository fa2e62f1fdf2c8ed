#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::session {
class BackendClient;
}

namespace quillora::dashboard {

// The dashboard's reads of the backend's tables over REST, made once each time a card is shown. Each fetches only
// what it counts; failures (no connection, a refusal) rise to the caller. The backend answers only the rows the
// caller may read.
class DashboardRemote {
public:
    explicit DashboardRemote(std::shared_ptr<session::BackendClient> client);

    // How many open scholarships the backend shows the user.
    QCoro::Task<int> openScholarships() const;
    // How many of the school's disciplinary cases are reported and not yet dealt with.
    QCoro::Task<int> reportedCases(QString schoolId) const;
    // How many classes the signed-in counsellor follows: 0 signed out or without a person row.
    QCoro::Task<int> guidedClasses() const;
    // The signed-in organisation account's record, or none.
    QCoro::Task<std::optional<QJsonObject>> myOrganisation() const;

private:
    std::optional<QString> signedInUser() const;

    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::dashboard

#pragma once

#include "features/scholarships/domain/scholarship.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace quillora::scholarships {

// An organisation's scholarships section: a waiting notice until the organisation is approved, then its own
// scholarships (every status, newest first) with New scholarship and each one's applications to decide.
class OrgScholarshipsView : public QWidget {
    Q_OBJECT
public:
    explicit OrgScholarshipsView(QWidget* parent = nullptr);

private:
    void showOrganisation();
    void showScholarships(const QString& organisationId);

    QVBoxLayout* m_column = nullptr;
    QWidget* m_newButton = nullptr;
    QString m_organisationId;
};

// The applications to one of the organisation's scholarships: Award or Reject each, the list reloading after.
class ApplicationsList : public QWidget {
    Q_OBJECT
public:
    ApplicationsList(QString scholarshipId, QWidget* parent = nullptr);

    void decide(const QString& applicationId, const QString& status);

private:
    QString m_scholarshipId;
    QVBoxLayout* m_rows;
};

QCoro::Task<> openApplicationsSheet(QWidget* context, Scholarship scholarship);

} // namespace quillora::scholarships

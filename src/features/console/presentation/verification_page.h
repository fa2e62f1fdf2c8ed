#pragma once

#include "core/state/async_value.h"
#include "features/console/data/platform_reads.h"
#include "features/console/presentation/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <optional>

namespace quillora::console {

class AsyncListSection;

// The verification queue: every school with its details, documents and the decisions its status allows, then
// every organisation with its review actions. Monitors see everything and decide nothing; super admins also
// delete.
class PlatformVerificationPage : public QWidget {
    Q_OBJECT
public:
    PlatformVerificationPage(QString platformRole, bool superAdmin, QWidget* parent = nullptr);

    AsyncListSection* schoolsSection() const { return m_schools; }
    AsyncListSection* organizationsSection() const { return m_organizations; }

    // The decisions, as the cards' buttons run them.
    QCoro::Task<> verifySchool(QString schoolId);
    QCoro::Task<> rejectSchool(QString schoolId);
    QCoro::Task<> revokeSchool(QString schoolId, QString name);
    QCoro::Task<> approveOrganization(QString id);
    QCoro::Task<> rejectOrganization(QString id);
    QCoro::Task<> suspendOrganization(QString id, QString name);
    QCoro::Task<> deleteRecord(QJsonObject row, PlatformDeleteKind kind);
    QCoro::Task<> viewDocument(QString storagePath);

private:
    void showSchools();
    void showOrganizations();
    QWidget* schoolCard(const QJsonObject& school, QWidget* parent);
    QWidget* organizationCard(const QJsonObject& organization, QWidget* parent);
    QWidget* documentsRow(const QString& schoolId, QWidget* parent);
    // Runs a decision of the cards in the background, its failures told by the page.
    void runAction(QCoro::Task<> action, const QString& what);
    QCoro::Task<> decideSchool(QString path, QJsonObject body, QString done, QString failed);
    QCoro::Task<> reviewOrganization(QJsonObject values, QString id, QString done, QString failed);

    QString m_role;
    bool m_superAdmin;
    AsyncListSection* m_schools = nullptr;
    AsyncListSection* m_organizations = nullptr;
    state::AsyncValue<PlatformRows> m_schoolRows = state::AsyncValue<PlatformRows>::loading();
    state::AsyncValue<PlatformRows> m_organizationRows = state::AsyncValue<PlatformRows>::loading();
    state::AsyncValue<SchoolDocuments> m_documents = state::AsyncValue<SchoolDocuments>::loading();
};

// The reason sheet of a rejection or a revocation: the trimmed reason, or none when cancelled or left blank.
QCoro::Task<std::optional<QString>> askReason(
    QWidget* context, QString title, QString message, QString hint, QString confirmLabel, bool destructive);

} // namespace quillora::console

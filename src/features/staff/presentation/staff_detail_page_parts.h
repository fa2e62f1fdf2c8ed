#pragma once

#include "features/staff/domain/staff_detail.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QLocale;
class QVBoxLayout;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::staff {

// A stored employment status's label: "Suspended", "Terminated", else "Active".
QString staffStatusLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& status);
// A stored employment type's label: "Full-time", "Part-time", "Contract", "Support", else "-".
QString employmentTypeLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& type);

// A salary in the locale's decimal pattern: grouped digits and at most three decimals, trailing zeros dropped.
QString salaryText(double amount, const QLocale& locale);

// What the viewer may see and do on a staff record.
struct StaffRecordOffers {
    bool canView = false;
    bool canEdit = false; // the person, employment and subjects
    QStringList grantable; // the roles the viewer grants and withdraws
    bool offerEdit = false;
    bool canRemove = false;
    bool showPay = false;
    bool offerReset = false;
};

// The offers from the viewer's roles, the separate-proprietor flag, the viewer's person (none while unknown), the
// record and whether the local database is open. A password reset is offered to principal, proprietor and school
// IT on a record with an account that is not removed and not the viewer's own; on a record holding a head role
// (principal, proprietor) or a role that sees pay (vice-principal, accountant) only to a head, as the server
// issues reset codes.
StaffRecordOffers staffRecordOffers(const QStringList& myRoles, bool proprietorIsSeparate,
    const std::optional<QString>& myPersonId, const StaffDetail& record, bool databaseReady);

// A titled card: the title line with an optional trailing widget, then its children.
class StaffSection : public QFrame {
    Q_OBJECT
public:
    explicit StaffSection(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// One label and its selectable value: beside a label column 160 wide, or under the label when compact.
QWidget* staffInfoRow(const QString& label, const QString& value, bool compact, QWidget* parent);

// The detail layouts the record page and its editor share. Wide: the header across, under it a left column (5
// parts of the width) and a right one (7 parts), centred, at most 1240 wide, scrolling. Mobile: the header and
// every card in one scrolling column. Both fill `page`.
void fillStaffDetailWide(QWidget* page, QWidget* header, const QList<QWidget*>& left, const QList<QWidget*>& right);
void fillStaffDetailMobile(QWidget* page, QWidget* header, const QList<QWidget*>& cards);

} // namespace quillora::staff

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::staff {

// One payment to a member of staff, as the pay page lists it.
struct StaffPayment {
    QString id;
    QString personId;
    QString name; // "Staff" when the person has no name or no row on the device
    double amount = 0;
    QString period; // empty when not given
    std::optional<QString> method;
    std::optional<QString> reference;
    QString status; // requested, approved, rejected or paid; "requested" when missing
    friend bool operator==(const StaffPayment&, const StaffPayment&) = default;
};

// A member of staff with the monthly salary, as the pay page lists them.
struct PayStaffMember {
    QString id; // the person
    QString name; // empty when missing
    std::optional<QString> code;
    double salary = 0; // 0 when none is stored
    std::optional<QString> title; // the job title, else none
    QStringList roles; // the active staff role codes, shown where there is no job title
    friend bool operator==(const PayStaffMember&, const PayStaffMember&) = default;
};

// The payments of one status: their count and the sum of their amounts.
struct PaymentTotal {
    int count = 0;
    double amount = 0;
};
PaymentTotal totalOf(const QList<StaffPayment>& payments, const QString& status);
QList<StaffPayment> withStatus(const QList<StaffPayment>& payments, const QString& status);

// An amount in whole units, rounded half away from zero, its digits grouped by three with ","; a minus sign
// stays in front: 1234567.6 reads "1,234,568".
QString moneyText(double amount);
// An amount for an input field: rounded to whole units, without separators.
QString plainAmount(double amount);

} // namespace quillora::staff

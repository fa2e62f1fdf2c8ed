#pragma once

#include "core/state/stream.h"
#include "features/staff/domain/staff_payment.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::staff {

// A payment step that the server refused because another device had moved the payment on first, as the upload
// recorded it.
struct RefusedPaymentStep {
    QString paymentId;
    QString status; // the payment's status on the server when it refused
    QString at;
    friend bool operator==(const RefusedPaymentStep&, const RefusedPaymentStep&) = default;
};

// A school's staff payments in the local database (`staff_payment`), with the staff they go to. Each step is one
// statement, queued for upload like every local write, and changes a payment only from the step's starting
// status: a payment already decided or paid on this device is left as it is (the step answers false). The server
// holds the same workflow and refuses a step that another device's step overtook (see refusedSteps).
class StaffPaymentRepository {
public:
    StaffPaymentRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database.
    StaffPaymentRepository();

    bool isReady() const;

    // The school's payments, newest first (those without a creation time last), live.
    state::Stream<QList<StaffPayment>> watchPayments(QString schoolId) const;
    // The people holding an active staff role in the school or having an employment there, by name, live.
    state::Stream<QList<PayStaffMember>> watchStaff(QString schoolId) const;
    // The steps the server refused for a payment's status, newest first, live.
    state::Stream<QList<RefusedPaymentStep>> watchRefusedSteps() const;

    // A new requested payment; `period` and `note` are stored trimmed, `actor` is who requests it.
    QCoro::Task<> request(QString schoolId, QString personId, double amount, QString period, QString note,
        std::optional<QString> actor) const;
    // Approves or rejects a requested payment.
    QCoro::Task<bool> decide(QString paymentId, bool approve, std::optional<QString> actor) const;
    // Records an approved payment as paid; a blank reference is stored as NULL.
    QCoro::Task<bool> markPaid(
        QString paymentId, QString method, QString reference, std::optional<QString> actor) const;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

extern const QString kStaffPaymentsQuery;
extern const QString kPayStaffQuery;

} // namespace quillora::staff

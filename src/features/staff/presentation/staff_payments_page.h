#pragma once

#include "core/state/async_value.h"
#include "features/staff/data/staff_payment_repository.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::widgets {
template <class T> class PaginatedTable;
}

namespace quillora::staff {

// The payroll section: the active school's staff payments moving through their steps (requested, approved or
// rejected, paid), the totals of each stage, the staff with their monthly salaries (a tap requests a payment for
// the roles that may) and the payments made. A step that the server refuses because another device moved the
// payment on first is told on the page as soon as the refusal is recorded.
class StaffPaymentsPage : public QWidget {
    Q_OBJECT
public:
    explicit StaffPaymentsPage(QWidget* parent = nullptr);
    ~StaffPaymentsPage() override;

    // The page's actions, as its controls run them.
    void request(const PayStaffMember& member);
    void decide(const StaffPayment& payment, bool approve);
    void markPaid(const StaffPayment& payment);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void render();
    void renderSections();
    void renderStaff();
    void heardRefusals(const QList<RefusedPaymentStep>& refusals);
    void tellRefused(const QString& paymentId, const QString& status);
    bool narrow() const;

    std::optional<QString> m_schoolId;
    QStringList m_roles;
    std::optional<QString> m_actor;
    state::AsyncValue<QList<StaffPayment>> m_payments;
    state::AsyncValue<QList<PayStaffMember>> m_staff;
    std::optional<QSet<QString>> m_knownRefusals;
    bool m_narrow = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_summary = nullptr;
    QWidget* m_sections = nullptr;
    QLabel* m_staffHint = nullptr;
    QWidget* m_staffState = nullptr;
    widgets::PaginatedTable<PayStaffMember>* m_staffTable = nullptr;
    QWidget* m_paidSection = nullptr;
    QLabel* m_paidTitle = nullptr;
    widgets::PaginatedTable<StaffPayment>* m_paidTable = nullptr;
    state::Watch* m_paymentsWatch = nullptr;
    state::Watch* m_staffWatch = nullptr;
};

// "Awaiting approval (3)": the label, then the count in brackets when above 0.
QString sectionTitle(const QString& label, int count);

} // namespace quillora::staff

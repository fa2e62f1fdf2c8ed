#pragma once

#include "core/state/async_value.h"
#include "features/finance/domain/finance_rows.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::finance {

class BalancesCard;
class FeesCard;

// The finance section: for the active school, the fee overview, the fee structure (managed by the school's
// leaders), the pupils whose results are held (for those who see pupils' finances) and every pupil's balance,
// from which payments are recorded, collected online and fee holds lifted.
class FinancePage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;
    // Makes the school's fee overview strip (the overview feature's), or nothing.
    using OverviewStrip = std::function<QWidget*(const QString& schoolId, QWidget* parent)>;
    FinancePage(Push push, OverviewStrip overviewStrip, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    Push m_push;
    OverviewStrip m_overviewStrip;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    QWidget* m_body = nullptr;
    FeesCard* m_fees = nullptr;
    BalancesCard* m_balances = nullptr;
};

} // namespace quillora::finance

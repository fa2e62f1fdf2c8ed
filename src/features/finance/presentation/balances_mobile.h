#pragma once

#include "core/widgets/mobile_sort.h"
#include "features/finance/domain/finance_rows.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QVBoxLayout;

namespace quillora::finance {

// The student balances on a narrow window: a search by name, a sort, a banner with the total owed, then those who
// owe (largest debt first) and those who are clear (by name). A tap opens `open` for the pupil, when given.
class BalancesMobile : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const StudentBalance&)>;
    BalancesMobile(QList<StudentBalance> balances, Open open, QWidget* parent = nullptr);

    // New balances (the live list), keeping the search and the sort.
    void setBalances(QList<StudentBalance> balances, Open open);

    // What the pupils owe in all, in minor units.
    static qint64 totalOwed(const QList<StudentBalance>& balances);
    // Those who owe, largest debt first, and those who do not, by lower-cased name.
    static std::pair<QList<StudentBalance>, QList<StudentBalance>> split(const QList<StudentBalance>& balances);

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<widgets::MobileSortOption<StudentBalance>> sortOptions() const;
    void rebuild();
    QWidget* row(const StudentBalance& balance, bool owing, QWidget* parent);

    QList<StudentBalance> m_balances;
    Open m_open;
    QString m_search;
    std::optional<widgets::MobileSort> m_sort;
    QLineEdit* m_searchField = nullptr;
    widgets::MobileSortBar* m_sortBar = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace quillora::finance

#pragma once

#include "features/promotion/domain/promotion_row.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QPushButton;

namespace quillora::promotion {

// One pupil's proposal: the name, "Average … / 20", the outcome's chip and the approval ("Approved", or an
// Approve button for those who may approve). Wide: one line with the chip and the approval at the end; narrow:
// the name, the average and a line with the chip at the start and the approval at the end.
class PromotionRowView : public QWidget {
    Q_OBJECT
public:
    PromotionRowView(
        const PromotionRow& row, bool mayApprove, bool narrow, std::function<void()> onApprove, QWidget* parent);

    // The Approve button, or none.
    QPushButton* approveButton() const { return m_approve; }

private:
    QPushButton* m_approve = nullptr;
};

// The card shown when a class has no pupil with a general average.
class PromotionEmptyState : public QFrame {
    Q_OBJECT
public:
    explicit PromotionEmptyState(QWidget* parent);
};

// The average with exactly two decimals, in the interface language's form.
QString averageText(double average);

} // namespace quillora::promotion

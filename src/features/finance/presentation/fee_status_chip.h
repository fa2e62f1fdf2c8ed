#pragma once

#include "core/widgets/status_badge.h"
#include "core/widgets/table_cell.h"
#include "quillora_domain/finance/fee_ledger.h"

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::finance {

// The name of a pupil's fee position in the catalogue's language: "Unknown", "Not paid", "Part paid", "Paid".
[[nodiscard]] QString feeStatusLabel(const l10n::AppLocalizations& catalogue, FeePaymentStatus status);

// The status's colour: muted for unknown, the error colour for not paid, the warning colour for part paid, the
// success colour for paid.
[[nodiscard]] theme::ColorRole feeStatusRole(FeePaymentStatus status);

// The chip as a table paints it in a compact cell.
[[nodiscard]] widgets::TableCell feeStatusCell(FeePaymentStatus status);

// A pill with the status's name, tinted by status (muted for unknown, the error colour for not paid, the warning
// colour for part paid, the success colour for paid); unknown explains itself in a tooltip. Compact: smaller type
// and padding.
class FeeStatusChip : public widgets::StatusBadge {
    Q_OBJECT
public:
    FeeStatusChip(FeePaymentStatus status, bool compact, QWidget* parent = nullptr);

    FeePaymentStatus status() const { return m_status; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    FeePaymentStatus m_status;
};

} // namespace quillora::finance

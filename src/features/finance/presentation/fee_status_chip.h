#pragma once

#include "quillora_domain/finance/fee_ledger.h"

#include <QLabel>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::finance {

// The name of a pupil's fee position in the catalogue's language: "Unknown", "Not paid", "Part paid", "Paid".
[[nodiscard]] QString feeStatusLabel(const l10n::AppLocalizations& catalogue, FeePaymentStatus status);

// A pill with the status's name, tinted by status (muted for unknown, the error colour for not paid, orange for
// part paid, green for paid); unknown explains itself in a tooltip. Compact: smaller type and padding.
class FeeStatusChip : public QLabel {
    Q_OBJECT
public:
    FeeStatusChip(FeePaymentStatus status, bool compact, QWidget* parent = nullptr);

    FeePaymentStatus status() const { return m_status; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    FeePaymentStatus m_status;
    bool m_compact;
};

} // namespace quillora::finance

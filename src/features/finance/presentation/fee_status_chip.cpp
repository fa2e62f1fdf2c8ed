/*
 * Turns a pupil's fee position into a name, a colour and, for unknown, a tooltip. The chip and the
 * table cell both take these from feeStatusLabel and feeStatusRole, so the two look alike. The
 * chip keeps its status for life: the colour is set once, while the words are read again when the
 * language changes.
 */
#include "features/finance/presentation/fee_status_chip.h"

#include "core/widgets/interface_texts.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace quillora::finance {

QString feeStatusLabel(const l10n::AppLocalizations& catalogue, FeePaymentStatus status)
{
    switch (status) {
    case FeePaymentStatus::unknown:
        return catalogue.feeStatusUnknown();
    case FeePaymentStatus::notPaid:
        return catalogue.feeStatusNotPaid();
    case FeePaymentStatus::partPaid:
        return catalogue.feeStatusPartPaid();
    case FeePaymentStatus::fullyPaid:
        return catalogue.feeStatusFullyPaid();
    }
    // With no default in the switch, a compiler can warn about a status that has no case; a value
    // outside the enum gets an empty name.
    return {};
}

theme::ColorRole feeStatusRole(FeePaymentStatus status)
{
    switch (status) {
    case FeePaymentStatus::unknown:
        // Unknown shares the muted colour below with values outside the enum.
        break;
    case FeePaymentStatus::notPaid:
        return theme::ColorRole::error;
    case FeePaymentStatus::partPaid:
        return theme::ColorRole::warning;
    case FeePaymentStatus::fullyPaid:
        return theme::ColorRole::success;
    }
    return theme::ColorRole::onSurfaceVariant;
}

widgets::TableCell feeStatusCell(FeePaymentStatus status)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return widgets::TableCell::badge(feeStatusLabel(texts, status), feeStatusRole(status),
        status == FeePaymentStatus::unknown ? texts.feeStatusUnknownHint() : QString());
}

// The badge starts with an empty text because render fills in both the name and the tooltip.
FeeStatusChip::FeeStatusChip(FeePaymentStatus status, bool compact, QWidget* parent)
    : widgets::StatusBadge({}, feeStatusRole(status), compact, parent)
    , m_status(status)
{
    setObjectName(u"feeStatusChip"_s);
    render();
}

void FeeStatusChip::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setText(feeStatusLabel(texts, m_status));
    setToolTip(m_status == FeePaymentStatus::unknown ? texts.feeStatusUnknownHint() : QString());
}

void FeeStatusChip::changeEvent(QEvent* event)
{
    widgets::StatusBadge::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace quillora::finance

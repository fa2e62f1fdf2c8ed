#include "features/finance/presentation/fee_status_chip.h"

#include "core/theme/quillora_theme.h"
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
    return {};
}

FeeStatusChip::FeeStatusChip(FeePaymentStatus status, bool compact, QWidget* parent)
    : QLabel(parent)
    , m_status(status)
    , m_compact(compact)
{
    setObjectName(u"feeStatusChip"_s);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    render();
}

void FeeStatusChip::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setText(feeStatusLabel(texts, m_status));
    setToolTip(m_status == FeePaymentStatus::unknown ? texts.feeStatusUnknownHint() : QString());
    QColor colour = theme::themeColor(theme::ColorRole::onSurfaceVariant);
    switch (m_status) {
    case FeePaymentStatus::unknown:
        break;
    case FeePaymentStatus::notPaid:
        colour = theme::themeColor(theme::ColorRole::error);
        break;
    case FeePaymentStatus::partPaid:
        colour = QColor(0xEF, 0x6C, 0x00); // orange: the theme has no colour for "partly settled"
        break;
    case FeePaymentStatus::fullyPaid:
        colour = QColor(0x2E, 0x7D, 0x32); // green: the theme has no colour for "settled"
        break;
    }
    QColor background = colour;
    background.setAlphaF(0.12);
    setStyleSheet(
        u"QLabel { color: %1; background: %2; border: none; border-radius: %3px; padding: %4; "
        "font-size: %5px; font-weight: 600; }"_s.arg(colour.name(), background.name(QColor::HexArgb),
            m_compact ? u"8"_s : u"10"_s, m_compact ? u"2px 8px"_s : u"4px 10px"_s, m_compact ? u"11"_s : u"12"_s));
}

void FeeStatusChip::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

} // namespace quillora::finance

/*
 * Turns an application's status into a coloured chip, either as a widget or as a table cell. Both
 * forms take their text from statusLabel and their colours from the same two helpers, so they
 * cannot drift apart.
 */
#include "features/admissions/presentation/admission_status_chip.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/admissions/presentation/admission_texts.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

bool admitted(AdmissionStatus status)
{
    return status == AdmissionStatus::accepted;
}

theme::ColorRole chipGround(AdmissionStatus status)
{
    return admitted(status) ? theme::ColorRole::secondaryContainer : theme::ColorRole::surfaceContainerHigh;
}

// The ink belongs to the ground chosen in chipGround; change both together, or the text may lose
// its contrast.
theme::ColorRole chipInk(AdmissionStatus status)
{
    return admitted(status) ? theme::ColorRole::onSecondaryContainer : theme::ColorRole::onSurfaceVariant;
}

} // namespace

QWidget* makeStatusChip(AdmissionStatus status, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* chip = widgets::makeLabel(statusLabel(widgets::uiTexts(), status), theme::TextStyle::labelMedium, holder);
    chip->setObjectName(u"admissionStatusChip"_s);
    // Colours are written in as fixed names when the chip is made, so another theme needs a new
    // chip.
    chip->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 10px; }"_s.arg(
        theme::themeColor(chipGround(status)).name(), theme::themeColor(chipInk(status)).name()));
    // The stretch behind the chip takes the spare width, which keeps the coloured ground as narrow
    // as its text.
    row->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    return holder;
}

widgets::TableCell statusCell(AdmissionStatus status)
{
    return widgets::TableCell::tonalBadge(statusLabel(widgets::uiTexts(), status), chipGround(status), chipInk(status));
}

} // namespace quillora::admissions

#pragma once

#include "features/report_templates/domain/template_rows.h"

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::template_design {

// The card-type label of a period ("Term cards").
QString periodLabel(const l10n::AppLocalizations& texts, report_templates::ReportPeriod period);

} // namespace quillora::template_design

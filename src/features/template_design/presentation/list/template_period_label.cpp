/*
 * Turns a report period into its card-type label from the interface catalogue; a value outside the
 * three enumerators gets the term label, so every path returns a catalogue text.
 */
#include "features/template_design/presentation/list/template_period_label.h"

#include "l10n/app_localizations.h"

namespace quillora::template_design {

QString periodLabel(const l10n::AppLocalizations& texts, report_templates::ReportPeriod period)
{
    switch (period) {
    case report_templates::ReportPeriod::sequence:
        return texts.tbPeriodSequence();
    case report_templates::ReportPeriod::term:
        return texts.tbPeriodTerm();
    case report_templates::ReportPeriod::annual:
        return texts.tbPeriodAnnual();
    }
    return texts.tbPeriodTerm();
}

} // namespace quillora::template_design

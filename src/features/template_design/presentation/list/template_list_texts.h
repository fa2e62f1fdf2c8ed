#pragma once

#include "features/report_templates/domain/template_rows.h"
#include "l10n/app_localizations.h"

#include <QString>

// The template list's texts with values and the names it shows, in the interface catalogue's language (French
// when its locale name begins with "fr", else English). Shown on screen only.
namespace quillora::template_design {

// The badge of a published school template.
QString publishedBadge(const l10n::AppLocalizations& texts, int version);
// The removal sheet's question.
QString removeQuestion(const l10n::AppLocalizations& texts, const QString& name);
// The assignment dialog's title.
QString useTitle(const l10n::AppLocalizations& texts, const QString& title);
// After the dialog's choices were written.
QString savedForChoices(const l10n::AppLocalizations& texts, int count);
// After the dialog's write failed: nothing of it was kept.
QString nothingSaved(const l10n::AppLocalizations& texts, const QString& reason);
// Under "Copy and adjust for this class".
QString classCopyLine(const l10n::AppLocalizations& texts, const QString& name);
// The card-type label of a period ("Term cards").
QString periodLabel(const l10n::AppLocalizations& texts, report_templates::ReportPeriod period);
// A built-in template's name in the interface language.
QString builtinName(const l10n::AppLocalizations& texts, const report_templates::ReportTemplate& builtin);

} // namespace quillora::template_design

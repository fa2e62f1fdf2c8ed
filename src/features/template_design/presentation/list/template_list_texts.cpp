/*
 * Joins the template list's phrases with the names, counts and versions handed in, in French or
 * English. One locale test decides the language of the sentences written out here and of a
 * built-in template's name; period labels come ready from the catalogue. The results depend on the
 * arguments alone, so nothing is kept between calls.
 */
#include "features/template_design/presentation/list/template_list_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

// A prefix test, so "fr" and a regional name such as "fr_CM" both count as French; any other
// locale name, an empty one included, gets English.
bool isFrench(const l10n::AppLocalizations& texts)
{
    return texts.localeName().startsWith(u"fr");
}

} // namespace

QString publishedBadge(const l10n::AppLocalizations& texts, int version)
{
    return (isFrench(texts) ? u"Publié, version "_s : u"Published, version "_s) + QString::number(version);
}

QString removeQuestion(const l10n::AppLocalizations& texts, const QString& name)
{
    return isFrench(texts) ? u"Retirer "_s + name + u" ? Les bulletins déjà délivrés gardent leur mise en page."_s
                           : u"Remove "_s + name + u"? Cards already issued keep their layout."_s;
}

QString useTitle(const l10n::AppLocalizations& texts, const QString& title)
{
    return isFrench(texts) ? u"Utiliser « "_s + title + u" »"_s : u"Use \""_s + title + u"\""_s;
}

QString savedForChoices(const l10n::AppLocalizations& texts, int count)
{
    return isFrench(texts) ? u"Enregistré pour "_s + QString::number(count) + u" choix."_s
                           : u"Saved for "_s + QString::number(count) + u" choice(s)."_s;
}

QString nothingSaved(const l10n::AppLocalizations& texts, const QString& reason)
{
    // The reason is added as it stands, so it has to be a sentence of its own in the same
    // language.
    return (isFrench(texts) ? u"Rien n'a été enregistré. "_s : u"Nothing was saved. "_s) + reason;
}

QString classCopyLine(const l10n::AppLocalizations& texts, const QString& name)
{
    return isFrench(texts)
        ? u"Une copie de "_s + name + u" pour cette classe seulement. Elle est utilisée dès sa publication."_s
        : u"A copy of "_s + name + u" for this class only. It is used once you publish it."_s;
}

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
    // Reached only by a value outside the three enumerators, which then reads as a term.
    return texts.tbPeriodTerm();
}

QString builtinName(const l10n::AppLocalizations& texts, const report_templates::ReportTemplate& builtin)
{
    return isFrench(texts) ? builtin.name.fr : builtin.name.en;
}

} // namespace quillora::template_design

/*
 * Turns figures and two-language texts into the wording of results screens and documents. Where
 * the language matters, a function asks isBilingual and isFrench about the catalogue it is given
 * and writes both languages, French, or English for every other catalogue. Nothing is kept between
 * calls.
 */
#include "features/broadsheets/data/academia_format.h"

#include "l10n/bilingual_text.h"
#include "l10n/catalogues.h"
#include "quillora_domain/broadsheets/rank_suffix.h"
#include "quillora_domain/grading/decimal_text.h"

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

bool isBilingual(const l10n::AppLocalizations& catalogue)
{
    return dynamic_cast<const l10n::AppLocalizationsBilingual*>(&catalogue) != nullptr;
}

bool isFrench(const l10n::AppLocalizations& catalogue)
{
    // The bilingual catalogue is ruled out first, so the two tests never both hold. The prefix
    // also takes regional names such as "fr_CA".
    return !isBilingual(catalogue) && catalogue.localeName().startsWith(u"fr"_s);
}

QString acFixed(const l10n::AppLocalizations& catalogue, const QString& english, const QString& french)
{
    if (isBilingual(catalogue))
        return l10n::joinBilingual(english, french);
    return isFrench(catalogue) ? french : english;
}

QString acLocal(const l10n::AppLocalizations& catalogue, const tpl::LocalText& text)
{
    // Spaces alone count as blank, but a side that is used keeps its own spaces.
    const auto blank = [](const QString& side) { return side.trimmed().isEmpty(); };
    if (isBilingual(catalogue)) {
        // Each side falls back on the other before they are compared: "Maths" with a blank French
        // side becomes "Maths" twice and is printed once.
        const QString english = blank(text.en) ? text.fr : text.en;
        const QString french = blank(text.fr) ? text.en : text.fr;
        return english == french ? english : english + u" / "_s + french;
    }
    if (isFrench(catalogue))
        return blank(text.fr) ? text.en : text.fr;
    return blank(text.en) ? text.fr : text.en;
}

QString acRank(const l10n::AppLocalizations& catalogue, int rank, bool tie)
{
    const QString number = QString::number(rank);
    if (isBilingual(catalogue)) {
        // Both forms carry a slot where the number belongs, and the rank goes along as the value
        // for it.
        const QString place = l10n::mergeBilingual(
            l10n::templateSlot(0) + englishRankSuffix(rank), l10n::templateSlot(0) + frenchRankSuffix(rank), {rank});
        return tie ? l10n::joinBilingual(place + u" (tie)"_s, place + u" ex aequo"_s) : place;
    }
    if (isFrench(catalogue))
        return number + frenchRankSuffix(rank) + (tie ? u" ex aequo"_s : QString());
    return number + englishRankSuffix(rank) + (tie ? u" (tie)"_s : QString());
}

QString acNum(std::optional<double> value)
{
    return grading::oneDecimal(value);
}

QString acDate(const QDate& date)
{
    // The pattern is the same for every catalogue; an invalid date gives an empty text.
    return date.toString(u"dd/MM/yyyy"_s);
}

QString acPercent(const l10n::AppLocalizations& catalogue, double fraction)
{
    // Takes a fraction, not a percentage, and multiplies before rounding: 2 of 3 is 66.67 and
    // becomes "67", to which the catalogue adds the sign.
    return catalogue.percentText(grading::fixedDecimalText(fraction * 100, 0));
}

QList<std::pair<QString, QString>> acSummaryItems(const Broadsheet& sheet, const l10n::AppLocalizations& catalogue)
{
    return {
        {catalogue.acStudents(), QString::number(sheet.rows.size())},
        {catalogue.acRanked(), QString::number(sheet.ranked().size())},
        {catalogue.acMean(), acNum(sheet.mean())},
        {catalogue.acPassRate(), acPercent(catalogue, sheet.passRate())},
        {catalogue.acHighest(), acNum(sheet.highest())},
        {catalogue.acLowest(), acNum(sheet.lowest())},
    };
}

QString acDepartmentName(const l10n::AppLocalizations& catalogue, const QString& name)
{
    return name.trimmed().isEmpty() ? catalogue.acNoDepartment() : name;
}

} // namespace quillora::broadsheets

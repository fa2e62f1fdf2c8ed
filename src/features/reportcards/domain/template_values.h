#pragma once

#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::reportcards {

// The short texts a report card's figures print as, the same on paper and on screen: every operation is a
// pure function of its arguments and never fails on missing data (it gives the empty text instead).
class TemplateValues {
public:
    using StatItem = domain::templates::StatItem;

    // The value of one figure of the card; `bands` grade its percentage. Shares are written in the catalogue's
    // typography: "62.0%", in French "62.0 %" with a space the line never breaks at.
    static QString value(const l10n::AppLocalizations& catalogue, const ReportCardDocument& card, StatItem item,
        const std::vector<domain::templates::GradeBand>& bands);
    // The figure's standard caption in the catalogue's language (both joined with the bilingual catalogue).
    static QString caption(const l10n::AppLocalizations& catalogue, StatItem item);
    // "05/01/2026"; the empty text without a date.
    static QString date(std::optional<QDate> day);
    // The side of the catalogue's language (French when its locale name begins with "fr"), or the other side
    // when that one is blank.
    static QString local(const l10n::AppLocalizations& catalogue, const domain::templates::LocalText& text);
    // Rounded to two decimals, trailing zeros (and a bare point) removed: 7.125 is "7.13", 9.999 is "10".
    static QString mark(std::optional<double> number);
    // Per sequence column, the coefficient-weighted mean of the lines that have a mark there.
    static QList<std::optional<double>> sequenceAverages(const ReportCardDocument& card);
    // "J.D." for "Jean Dupont".
    static QString initials(std::optional<QString> name);

    // A number with a fixed count of decimals, rounded half away from zero.
    static QString fixed(double number, int decimals);
    // The percentage of an average on 20.
    static double percentOf(double average) { return average / ReportCardDocument::scale() * 100; }
};

} // namespace quillora::reportcards

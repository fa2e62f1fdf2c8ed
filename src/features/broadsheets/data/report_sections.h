#pragma once

#include "quillora_domain/broadsheets/broadsheet.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::broadsheets {

// One table of the academic report: a title, its headings and its rows of texts (each as long as the headings).
struct ReportSection {
    QString title;
    QStringList headers;
    QList<QStringList> rows;

    friend bool operator==(const ReportSection&, const ReportSection&) = default;
};

// The tables of the academic report, in order: the top pupils, the weakest (lowest first), by subject, by class
// (with more than one class), by department (when asked and with more than one department) and the spread of
// averages.
[[nodiscard]] QList<ReportSection> acReportSections(
    const Broadsheet& sheet, const l10n::AppLocalizations& catalogue, bool withDepartments);
// Whether every text of a column is a figure (digits, ".", ",", "%" and blanks, no-break ones too; an empty text
// counts).
[[nodiscard]] bool acNumericColumn(const QList<QStringList>& rows, int column);
// The share of `passed` in `of`; 0 when `of` is 0.
[[nodiscard]] double shareOf(int passed, int of);

} // namespace quillora::broadsheets

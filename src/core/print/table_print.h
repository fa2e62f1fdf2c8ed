#pragma once

#include "core/localization/document_language.h"
#include "core/print/school_letterhead.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::print {

// How a screen prints its table: the suggested title, the school, the document language and those the title
// prompt may offer, the page's orientation and the identity of page 1.
struct TablePrintSpec {
    QString title;
    QString schoolName; // used when there is no letterhead
    std::optional<QString> subtitle;
    l10n::DocumentLanguage documentLanguage;
    QList<l10n::DocumentLanguage> issuableLanguages {l10n::DocumentLanguage::en};
    bool landscape = false;
    std::optional<QByteArray> badge; // used when there is no letterhead
    std::optional<SchoolLetterhead> letterhead;
    std::optional<QString> printedBy;

    // A copy with another title and document language.
    [[nodiscard]] TablePrintSpec withChoice(QString chosenTitle, l10n::DocumentLanguage language) const;
};

// A table as texts: its headers, its rows, the columns printed right-aligned (and left out of the summary),
// those whose cells go through the label translation, and each column's share of the width. Column indices
// count the printed columns from 0.
struct PrintableTable {
    QStringList headers;
    QList<QStringList> rows;
    QSet<int> numericColumns;
    QSet<int> translatedColumns;
    QList<int> flexWeights;
    // Headers printed as given (in the interface language) instead of in the document's language.
    bool headersAsGiven = false;
    // A numbered column leads the rows (unless the first header is "#"); a table whose rows are already
    // numbered (the periods of a week) goes without.
    bool numbered = true;
    // The summary lines as the table's maker words them, instead of tableSummary's.
    std::optional<QStringList> summary;
};

// Up to three lines on how the rows divide: for each column in order that is not numeric and not headed "#",
// whose non-empty values other than "-" take 2 to 5 different texts and repeat at least once, the header, its
// colon as the catalogue's language writes it, and the values by count (highest first, then by text), each
// followed by a space and its count.
[[nodiscard]] QStringList tableSummary(const l10n::AppLocalizations& l10n, const QStringList& headers,
    const QSet<int>& numericColumns, const QList<QStringList>& rows);

// The title in the catalogue's language: the whole title when it is a catalogue text, else the part before
// its first " - " (after the first character) when that part is one; otherwise unchanged.
[[nodiscard]] QString translateTitle(const QString& title, const l10n::AppLocalizations& catalogue);

// What buildTablePdf lays out.
struct TablePdfRequest {
    bool landscape = false;
    l10n::DocumentLanguage language;
    std::optional<SchoolLetterhead> letterhead;
    std::optional<QString> printedBy;
    QString schoolName;
    std::optional<QString> subtitle;
    PrintableTable table;
    QString title;
    std::optional<QByteArray> badge;
};

// The table as an A4 PDF inside the school document frame: the summary strip, then the table with a numbered
// column (unless its first header is "#" or the table is not numbered), its header row repeated on every page. The
// printed-at time is the clock's now. Fails when the fonts cannot be loaded or the PDF cannot be written.
[[nodiscard]] QCoro::Task<QByteArray> buildTablePdf(TablePdfRequest request);

// Prints a printable table with its print settings through the print service, with their title as the job name;
// completes when the print dialog has been dealt with.
QCoro::Task<> printPrintable(PrintableTable table, TablePrintSpec spec);

// The failure of printing a table none of whose columns can be printed: a state error "no_printable_columns".
class NoPrintableColumns : public std::logic_error {
public:
    NoPrintableColumns();
};

} // namespace quillora::print

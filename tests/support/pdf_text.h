#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillora::testing {

// Runs a poppler tool (pdftotext, pdfinfo, pdffonts) on a PDF with the arguments before the file; its standard
// output. pdftotext writes to its standard output.
QString poppler(const QString& tool, const QByteArray& pdf, QStringList arguments = {});

// The text of each page, as pdftotext lays it out (-layout).
QStringList pdfPages(const QByteArray& pdf);

// The number of pages pdfinfo counts; 0 when it cannot read the file.
int pdfPageCount(const QByteArray& pdf);

// Whether `text` holds `part`. Inter draws hyphens, colons and plus signs near figures with alternate glyphs that
// text extraction does not map back, so those characters and runs of blanks are left out of the comparison.
bool pdfShows(const QString& text, const QString& part);

// The first of `parts` that does not begin in `text` after the one before it begins; empty when all stand in order.
QString firstOutOfOrder(const QString& text, const QStringList& parts);

} // namespace quillora::testing

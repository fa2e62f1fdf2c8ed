// The reference of the card benchmarks: the content of a standard report card written with QPainter::drawText,
// drawLine, drawRect and fillRect at fixed places, one page per card: the same texts, rules, frames and fills as
// the standard template prints, without measuring or laying anything out.
#include "raw_card_pdf.h"

#include "l10n/catalogues.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace quillora::bench {

// Streams a PDF into a byte array through a QBuffer, a QPdfWriter and one QPainter whose units are
// scaled to points. Two lambdas do the repeated work: one places a single line of text in a box 14
// high, the other draws a coloured line across the page and sets the pen back to black. Each card
// is drawn from top to bottom; down to the results table the positions are constants, and below it
// they shift with the number of result lines. Some texts come from the card, while others, such as
// the birth date and the general average, are fixed literals.
QByteArray rawCardPdf(const QList<reportcards::ReportCardDocument>& documents)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter(&writer);
    const double k = 1200.0 / 72;
    painter.scale(k, k);
    QFont regular(u"Inter"_s);
    // At 1200 dpi a size of 9 / k points comes to 9 device pixels, and the painter's scale then
    // enlarges these by k (about 16.67) to 9 points on paper. A plain 9 here would be scaled
    // twice.
    regular.setPointSizeF(9 / k); // the painter is scaled to points
    QFont bold = regular;
    bold.setBold(true);
    QFont mono(u"Liberation Mono"_s);
    mono.setPointSizeF(5.4 / k);
    const QColor accent(0x1F, 0x4E, 0x79);
    const auto put = [&](double x, double y, double w, const QString& text, bool heavy = false) {
        painter.setFont(heavy ? bold : regular);
        painter.drawText(QRectF(x, y, w, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // The pen also colours text and frames, so it must go back to black or everything drawn after
    // the line would take its colour.
    const auto rule = [&](double y, const QColor& colour) {
        painter.setPen(colour);
        painter.drawLine(QPointF(28, y), QPointF(567, y));
        painter.setPen(Qt::black);
    };
    bool first = true;
    for (const auto& card : documents) {
        // The writer already has its first page once the painter is active, so a new page is asked
        // for only between cards.
        if (!first)
            writer.newPage();
        first = false;
        put(28, 28, 539, card.school.name.toUpper(), true);
        put(28, 44, 539, u"PO Box 123, Bamenda, North-West, Cameroon"_s);
        put(28, 56, 539, card.school.motto.value_or(QString()));
        rule(68, accent);
        put(28, 70, 539, u"REPORT CARD "_s + card.term.name.toUpper(), true);
        put(28, 86, 539, u"School year "_s + card.term.yearLabel);
        // Paired by index with the field names below: both lists need the same eight entries in
        // the same order.
        const QStringList particulars {card.student.fullName().toUpper(), card.student.studentCode.value_or(QString()),
            u"17/04/2011 at Bamenda"_s, u"Female"_s, card.placement.name, QString::number(card.placement.classSize),
            u"No"_s, card.placement.master.value_or(QString())};
        const QStringList fields {u"Name"_s, u"Student code"_s, u"Born on"_s, u"Sex"_s, u"Class"_s, u"Class size"_s,
            u"Repeater"_s, u"Class master"_s};
        painter.drawRect(QRectF(28, 106, 539, 62));
        for (int i = 0; i < particulars.size(); ++i) {
            // Even indexes go to the left column, odd ones to the right. Index 5, the class size,
            // has its label at x 302, y 138 and its value at x 366.
            put(32 + (i % 2) * 270, 110 + (i / 2) * 14, 60, fields[i]);
            put(96 + (i % 2) * 270, 110 + (i / 2) * 14, 200, particulars[i], i == 0);
        }
        const double top = 180;
        // The widths add up to 539, the span from 28 to 567 used by the frames and rules.
        const double widths[] = {295, 42, 42, 50, 30, 50, 30};
        const QStringList heads {
            u"Subject"_s, u"Sequence 1"_s, u"Sequence 2"_s, u"Average /20"_s, u"Coeff"_s, u"Weighted"_s, u"Rank"_s};
        painter.fillRect(QRectF(28, top, 539, 16), QColor(0xD2, 0xDB, 0xE4));
        double x = 28;
        for (int c = 0; c < 7; ++c) {
            put(x + 3, top, widths[c] - 6, heads[c], true);
            x += widths[c];
        }
        for (int r = 0; r < card.lines.size(); ++r) {
            const auto& line = card.lines[r];
            // Each line must have at least two marks, and both marks, the average, the weighted
            // value and the rank must be set, as they are dereferenced directly.
            const QStringList cells {line.subjectName, QString::number(*line.marks[0].mark),
                QString::number(*line.marks[1].mark), QString::number(*line.average, 'f', 1),
                QString::number(line.coefficient), QString::number(*line.weighted, 'f', 1),
                QString::number(*line.rank)};
            x = 28;
            for (int c = 0; c < 7; ++c) {
                put(x + 3, top + 16 + r * 16, widths[c] - 6, cells[c], c == 3);
                x += widths[c];
            }
            painter.drawLine(QPointF(28, top + 16 + r * 16), QPointF(567, top + 16 + r * 16));
        }
        x = 28;
        // Seven columns need eight verticals; the condition keeps the last pass from reading past
        // the widths.
        for (int c = 0; c <= 7; ++c) {
            painter.drawLine(QPointF(x, top), QPointF(x, top + 16 + card.lines.size() * 16));
            x += c < 7 ? widths[c] : 0;
        }
        // Everything from here on hangs on the line count. With 10 lines the grid ends at 356, the
        // strip text starts at 370 and the signature boxes end at 590. They end at 430 + 16 per
        // line, so up to 22 lines stay above the rule at 792.
        const double strip = top + 30 + card.lines.size() * 16;
        const QStringList values {u"12.4 / 20"_s, QString::number(card.placement.rank) + u" of 42"_s, u"11.4"_s,
            u"17.8"_s, u"4.2"_s, u"PASS"_s};
        const QStringList captions {
            u"General average"_s, u"Position"_s, u"Class average"_s, u"Highest"_s, u"Lowest"_s, u"Result"_s};
        painter.fillRect(QRectF(28, strip - 4, 539, 34), QColor(0xE4, 0xE9, 0xEF));
        for (int i = 0; i < values.size(); ++i) {
            put(28 + i * 90, strip, 88, captions[i]);
            put(28 + i * 90, strip + 14, 88, values[i], true);
        }
        const double conduct = strip + 40;
        put(28, conduct, 539, u"Attendance and conduct"_s, true);
        const QStringList counts {u"Days absent"_s, QString::number(card.attendance.absent), u"Lates"_s,
            QString::number(card.attendance.late), u"Incidents"_s, QString::number(card.conduct.incidents),
            u"Sanctions"_s, card.conduct.sanctions.join(u", "_s)};
        // Labels and values alternate: i / 2 picks the pair, i % 2 the value's place 50 further
        // right. The joined sanctions, at index 7, get a wider box.
        for (int i = 0; i < counts.size(); ++i)
            put(28 + (i / 2) * 90 + (i % 2) * 50, conduct + 14, i == 7 ? 200 : 48, counts[i], i % 2 == 1);
        const double remarks = conduct + 40;
        painter.drawRect(QRectF(28, remarks, 265, 40));
        painter.drawRect(QRectF(302, remarks, 265, 40));
        put(32, remarks + 2, 255, u"Class master's remark"_s, true);
        put(32, remarks + 18, 255, card.decision.classMasterRemark.value_or(QString()));
        put(306, remarks + 2, 255, u"Principal's remark"_s, true);
        put(306, remarks + 18, 255, card.decision.principalRemark.value_or(QString()));
        const double signatures = remarks + 50;
        for (int i = 0; i < 3; ++i) {
            painter.drawRect(QRectF(28 + i * 182, signatures, 175, 90));
            put(28 + i * 182, signatures + 4, 175, QStringList {u"Parent"_s, u"Class master"_s, u"Principal"_s}[i],
                true);
        }
        put(390, signatures + 70, 175, u"Signature and stamp"_s);
        rule(792, accent);
        // The loop variable refers into the list's own storage, so the pointer difference is the
        // card's index: the third card gives 2 + 1. A loop by copy would break this.
        put(28, 796, 539, QString::number(&card - documents.data() + 1) + u" / "_s + QString::number(documents.size()));
        painter.setFont(mono);
        painter.drawText(QRectF(28, 812, 539, 10), Qt::AlignHCenter, l10n::AppLocalizationsEn().printBrandMark());
    }
    // Ending the painter makes the writer finish the PDF, which must happen before the bytes are
    // returned.
    painter.end();
    return bytes;
}

} // namespace quillora::bench

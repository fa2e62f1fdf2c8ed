/*
 * Builds the blocks that frame the pages of a school document, a header and a footer for the page
 * passed in. `SchoolDocument::header` gives page 1 the full letterhead and later pages one line,
 * and picks between a centred and a two-sided letterhead by the type of the catalogue. The helpers
 * leave out contact and address lines whose value is empty, so a sparse letterhead closes up
 * instead of showing gaps. `catalogue` is dereferenced without a check and must be set before
 * either method is called.
 */
#include "core/print/school_document.h"

#include "core/async/clock.h"
#include "core/print/pdf_blocks.h"
#include "l10n/catalogues.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace quillora::print {
namespace {

const QColor grey616161(0x61, 0x61, 0x61);
const QColor grey424242(0x42, 0x42, 0x42);
const QColor greyBDBDBD(0xBD, 0xBD, 0xBD);
const QColor grey757575(0x75, 0x75, 0x75);
constexpr double badgeSide = 56;

TextStyle detailStyle(Qt::Alignment align = Qt::AlignHCenter)
{
    return {FontFace::regular, 8.5, grey424242, 0, align};
}

// The badge in a 56 by 56 square, or an empty box of that size when there is no badge or its bytes
// do not decode, so that the text beside it keeps its place.
Block badgeBox(const SchoolLetterhead& letterhead)
{
    if (letterhead.badge) {
        const QImage picture = QImage::fromData(*letterhead.badge);
        if (!picture.isNull())
            return image(picture, badgeSide, badgeSide);
    }
    return box(nullptr, {.width = badgeSide, .height = badgeSide});
}

QString contactLine(const SchoolLetterhead& letterhead, const l10n::AppLocalizations& l10n)
{
    // Only the values present are joined, so a phone or an email alone carries no separator.
    QStringList parts;
    if (!letterhead.phone.isEmpty())
        parts.append(l10n.printTelephone(letterhead.phone));
    if (!letterhead.email.isEmpty())
        parts.append(l10n.printEmailLine(letterhead.email));
    return parts.join(u"   \u00B7   "_s);
}

QList<Block> monolingualHeader(const SchoolLetterhead& letterhead, const l10n::AppLocalizations& l10n)
{
    QList<Block> middle {
        text(letterhead.schoolName.toUpper(), {FontFace::bold, 16, Qt::black, 0.6, Qt::AlignHCenter}), spacer(3)};
    if (const QString line = letterhead.addressLine(); !line.isEmpty())
        middle.append(text(line, detailStyle()));
    if (const QString line = contactLine(letterhead, l10n); !line.isEmpty())
        middle.append(text(line, detailStyle()));
    // The empty 56-wide cell on the right balances the badge on the left; without it the school's
    // name would be centred in the remaining space and not on the page.
    QList<Block> parts {row({{badgeBox(letterhead), Width::fixed(badgeSide)}, {column(middle), Width::flex()},
                                {spacer(0), Width::fixed(badgeSide)}},
        12, VAlign::center)};
    if (!letterhead.schoolCode.isEmpty())
        parts << spacer(4) << text(l10n.printLetterheadCode(letterhead.schoolCode), detailStyle());
    return parts;
}

// One side of the bilingual letterhead. Catalogue and alignment come from the caller, so the same
// lines serve both sides; address and locality get a line each here, where the centred form joins
// them in one.
Block identity(const SchoolLetterhead& letterhead, const l10n::AppLocalizations& l10n, Qt::Alignment align)
{
    QList<Block> lines {text(letterhead.schoolName.toUpper(), {FontFace::bold, 14, Qt::black, 0, align}),
        text(l10n.printBilingualSchool(), {FontFace::regular, 8.5, grey616161, 0.4, align}), spacer(2)};
    for (const QString& line : {letterhead.address, letterhead.locality}) {
        if (!line.isEmpty())
            lines.append(text(line, detailStyle(align)));
    }
    if (!letterhead.phone.isEmpty())
        lines.append(text(l10n.printTelephone(letterhead.phone), detailStyle(align)));
    if (!letterhead.email.isEmpty())
        lines.append(text(l10n.printEmailLine(letterhead.email), detailStyle(align)));
    return column(lines);
}

QList<Block> bilingualHeader(const SchoolLetterhead& letterhead, const l10n::AppLocalizations& bilingual)
{
    // Each side is worded from its own single-language catalogue; the bilingual one passed in
    // words only the school code below.
    const l10n::AppLocalizationsEn english;
    const l10n::AppLocalizationsFr french;
    QList<Block> parts {row(
        {{identity(letterhead, english, Qt::AlignLeft), Width::flex()}, {badgeBox(letterhead), Width::fixed(badgeSide)},
            {identity(letterhead, french, Qt::AlignRight), Width::flex()}},
        12, VAlign::top)};
    if (!letterhead.schoolCode.isEmpty())
        parts << spacer(4) << text(bilingual.printLetterheadCode(letterhead.schoolCode), detailStyle());
    return parts;
}

// Goes by the catalogue's dynamic type, so a class derived from the bilingual one would count as
// bilingual too.
bool isBilingual(const l10n::AppLocalizations& l10n)
{
    return dynamic_cast<const l10n::AppLocalizationsBilingual*>(&l10n) != nullptr;
}

} // namespace

Block SchoolDocument::header(const PageContext& page) const
{
    const l10n::AppLocalizations& l10n = *catalogue;
    if (page.pageNumber > 1) {
        return column({text(letterhead.schoolName + u"  \u00B7  "_s + title, {FontFace::regular, 9, grey616161}),
            spacer(4), rule(0.5, greyBDBDBD), spacer(8)});
    }
    QList<Block> parts = isBilingual(l10n) ? bilingualHeader(letterhead, l10n) : monolingualHeader(letterhead, l10n);
    parts << spacer(6) << rule(1.4, grey424242) << spacer(1.5) << rule(0.5, grey424242) << spacer(8)
          << text(title, {FontFace::bold, 12.5, Qt::black, 0, Qt::AlignHCenter});
    // An empty subtitle is treated like none, so it adds no blank line.
    if (subtitle && !subtitle->isEmpty())
        parts << text(*subtitle, {FontFace::regular, 9, grey616161, 0, Qt::AlignHCenter});
    parts << spacer(14);
    return column(parts);
}

Block SchoolDocument::footer(const PageContext& page) const
{
    const l10n::AppLocalizations& l10n = *catalogue;
    // Without `printedAt` the clock is read at each call, so it has to be set where the pages must
    // all carry the same minute.
    const QString stamp = footerStamp(printedAt ? *printedAt : async::clock().now().toLocalTime());
    const QString printed
        = printedBy && !printedBy->isEmpty() ? l10n.printPrintedByOn(*printedBy, stamp) : l10n.printPrintedOn(stamp);
    const TextStyle style {FontFace::regular, 8, grey616161};
    TextStyle right = style;
    right.align = Qt::AlignRight;
    return column({spacer(8), rule(0.5, greyBDBDBD), spacer(4),
        row({{text(printed, style), Width::flex()},
                {text(l10n.printPageOf(page.pageNumber, page.pageCount), right), Width::natural()}},
            8, VAlign::top),
        pdfBrandMark(l10n)});
}

QString footerStamp(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm"_s);
}

Block pdfBrandMark(const l10n::AppLocalizations& catalogue)
{
    return column(
        {spacer(3), text(catalogue.printBrandMark(), {FontFace::mono, 6.5, grey757575, 0.3, Qt::AlignHCenter})});
}

} // namespace quillora::print

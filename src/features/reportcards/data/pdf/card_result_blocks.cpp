// The result strip, attendance and conduct, remarks, the council's decision and the signatures of a card.

#include "core/print/pdf_table.h"
#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/domain/template_values.h"
#include "l10n/app_localizations.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::pdf {

using print::Block;
using print::Width;
using L = l10n::AppLocalizations;

namespace {

// The thin grey frame of the remark and signature boxes. Both callers pass one height for all
// boxes of a row, 6 and 10 times the font size, so neighbours match whatever text they hold.
print::BoxStyle outlined(double padding, std::optional<double> height)
{
    print::BoxStyle style;
    style.padding = QMarginsF(padding, padding, padding, padding);
    style.borderWidth = 0.5;
    style.borderColor = greyBDBDBD;
    style.height = height;
    return style;
}

} // namespace

// Works in two passes: the items are first turned into cells in the template's order, then all
// cells are styled and set side by side. An item listed twice gives two cells.
Block CardRender::resultStrip(const tpl::ResultStripBlock& block) const
{
    const ReportCardDocument& card = document();
    const ReportClassPlacement& placement = card.placement;
    const double b = fontSize();
    // The label stays a function, so that label() can ask it of both catalogues later, while the
    // value is finished text. `headline` picks the larger figure in the accent colour.
    struct Cell {
        CatalogueText label;
        QString value;
        bool headline = false;
    };
    QList<Cell> cells;
    for (const tpl::StripItem item : block.settings().items) {
        switch (item) {
        case tpl::StripItem::generalAverage:
            cells.append(
                {[](const L& c) { return c.tplGeneralAverage(); }, num1(card.generalAverage) + u" / 20"_s, true});
            break;
        case tpl::StripItem::position: {
            QString value;
            if (screen()) {
                // On screen: no tie mark, and a pupil without a rank stands at 0.
                const QString rank = QString::number(placement.rank);
                const QString size = QString::number(placement.classSize);
                // The numbers are captured by value, as text() may call the function twice, once
                // for each language.
                value = text([rank, size](const L& c) { return c.tplPositionValue(rank, size); });
            } else if (placement.rank > 0) {
                // On paper a tied rank 3 in a class of 40 gives "3= / 40" with the bilingual
                // catalogue, which takes bare numbers instead of two joined phrases. Without a
                // rank the value stays empty, but the cell below is still added, so the strip
                // keeps its columns.
                const QString rank = QString::number(placement.rank) + (placement.tied ? u"="_s : QString());
                value = bilingual() ? rank + u" / "_s + QString::number(placement.classSize)
                                    : catalogue().tplPositionValue(rank, QString::number(placement.classSize));
            }
            cells.append({[](const L& c) { return c.tplPosition(); }, value, true});
            break;
        }
        case tpl::StripItem::classAverage:
            cells.append({[](const L& c) { return c.tplClassAverage(); }, num1(placement.classAverage)});
            break;
        case tpl::StripItem::highest:
            cells.append({[](const L& c) { return c.tplHighest(); }, num1(placement.highest)});
            break;
        case tpl::StripItem::lowest:
            cells.append({[](const L& c) { return c.tplLowest(); }, num1(placement.lowest)});
            break;
        case tpl::StripItem::totalCoefficient:
            // Paper keeps one decimal when the total is not whole, such as 4.5; the screen shows
            // no decimals at all.
            cells.append({[](const L& c) { return c.tplTotalCoef(); },
                screen() ? TemplateValues::fixed(card.totalCoefficient, 0) : wholeOrOne(card.totalCoefficient)});
            break;
        case tpl::StripItem::totalWeighted:
            cells.append({[](const L& c) { return c.tplTotalWeighted(); }, num1(card.totalPoints)});
            break;
        case tpl::StripItem::result:
            // The wording is resolved here, since a value is plain text. With the bilingual
            // catalogue both words appear, joined by text().
            cells.append({[](const L& c) { return c.tplResult(); }, text([passed = card.passed](const L& c) {
                              return passed ? c.reportCardPassUpper() : c.reportCardFailUpper();
                          }),
                true});
            break;
        case tpl::StripItem::termAverages:
            // Adds one cell per term, so this item can widen the strip by several columns. The
            // label ignores the catalogue and is the same in both languages, which makes label()
            // draw it as one line. Where the list of averages is shorter than the list of terms,
            // value() gives no number and the cell stays blank.
            for (qsizetype i = 0; i < card.terms.size(); ++i)
                cells.append({[name = card.terms[i].name](const L&) { return name; },
                    num1(card.termAverages.value(i, std::nullopt))});
            break;
        }
    }
    // One alignment serves label and value alike, so that they stay in line with each other;
    // centred unless the block's style asks otherwise.
    const Qt::Alignment align = alignment().value_or(Qt::AlignHCenter);
    QList<print::RowChild> row;
    for (const Cell& cell : std::as_const(cells)) {
        // At size 10 a headline figure is 16 and the others 11.5, over a label of 8.
        print::TextStyle value = cell.headline ? st(1.6 * b, true, accent()) : st(1.15 * b, true);
        value.align = align;
        row.append({print::column({label(cell.label, align, false, grey616161, 0.8 * b), print::spacer(2),
                        print::text(cell.value, value)}),
            Width::flex()});
    }
    print::BoxStyle box;
    box.fill = tint();
    box.radius = 4;
    box.padding = QMarginsF(0.4 * b, 0.6 * b, 0.4 * b, 0.6 * b);
    return print::box(print::row(row, 0, print::VAlign::center), box);
}

// Draws each item as a small row of caption and value, then lets the rows flow under a heading.
// Counts of zero are printed as 0, so a listed item never disappears.
Block CardRender::conduct(const tpl::AttendanceConductBlock& block) const
{
    const ReportCardDocument& card = document();
    const double b = fontSize();
    QList<Block> items;
    for (const tpl::ConductItem item : block.settings().items) {
        CatalogueText caption;
        QString value;
        switch (item) {
        case tpl::ConductItem::daysPresent:
            caption = [](const L& c) { return c.tplDaysPresent(); };
            value = QString::number(card.attendance.present);
            break;
        case tpl::ConductItem::daysAbsent:
            caption = [](const L& c) { return c.tplDaysAbsent(); };
            value = QString::number(card.attendance.absent);
            break;
        case tpl::ConductItem::daysLate:
            caption = [](const L& c) { return c.tplDaysLate(); };
            value = QString::number(card.attendance.late);
            break;
        case tpl::ConductItem::incidents:
            caption = [](const L& c) { return c.tplIncidents(); };
            value = QString::number(card.conduct.incidents);
            break;
        case tpl::ConductItem::sanctions:
            caption = [](const L& c) { return c.tplSanctions(); };
            // Without sanctions a word for none is printed, so the caption does not stand without
            // a value.
            value = card.conduct.sanctions.isEmpty() ? text([](const L& c) { return c.tplNone(); })
                                                     : card.conduct.sanctions.join(u", "_s);
            break;
        }
        // Caption and value take their natural width, with a gap of 4 between them. A flexible
        // width here would work against the wrapping below, which sets the items one after
        // another.
        items << print::row(
            {{label(caption, Qt::AlignLeft, false, grey616161, 0.85 * b), Width::natural()},
                {print::spacer(0), Width::fixed(4)}, {print::text(value, st(b, true)), Width::natural()}},
            0, print::VAlign::top);
    }
    return print::column({label([](const L& c) { return c.tplAttendance(); }, Qt::AlignLeft, true, accent(), b),
        print::spacer(3), print::wrap(items, 2 * b, 3)});
}

Block CardRender::remarks(const tpl::RemarksBlock& block) const
{
    if (block.settings().signature)
        return remarksSigned(block);
    const ReportDecision& decided = document().decision;
    const double b = fontSize();
    // On paper the remark keeps the block's scale: a page size of 10 scaled by 1.5 gives 15, where
    // the screen branch goes back to 10. That branch therefore reads the template's size and
    // bounds it again, as fontSize() already holds the scale.
    print::TextStyle remarkStyle = st(b);
    if (screen()) {
        // On screen the remark is in the page's own text style (with the block's font): the block's text scale,
        // bold and colour leave it.
        remarkStyle.size = std::clamp(layout().style.fontSize, 7.0, 12.0);
        remarkStyle.face = m_serif ? print::FontFace::serif : print::FontFace::regular;
        remarkStyle.color = QColor(Qt::black);
    }
    QList<print::RowChild> boxes;
    for (const tpl::RemarkBy who : block.settings().who) {
        // Whoever is not the class master is treated as the principal, for the heading and the
        // remark alike. A new kind of author would need its own case here and in remarksSigned().
        const bool master = who == tpl::RemarkBy::classMaster;
        const CatalogueText heading = master ? CatalogueText([](const L& c) { return c.tplRemarkClassMaster(); })
                                             : CatalogueText([](const L& c) { return c.tplRemarkPrincipal(); });
        // A missing remark becomes an empty text; the box is still drawn at its full height.
        const QString remark = (master ? decided.classMasterRemark : decided.principalRemark).value_or(QString());
        boxes.append({print::box(print::column({label(heading, Qt::AlignLeft, true, std::nullopt, 0.85 * b),
                                     print::spacer(3), print::text(remark, remarkStyle)}),
                          outlined(0.5 * b, 6 * b)),
            Width::flex()});
    }
    return print::row(boxes, 0.6 * b, print::VAlign::top);
}

// The variant with room for signatures: a two-column table in which each author takes two rows, a
// tinted heading row and then the remark beside the signature caption.
Block CardRender::remarksSigned(const tpl::RemarksBlock& block) const
{
    const ReportDecision& decided = document().decision;
    const double b = fontSize();
    QList<print::TableRow> rows;
    for (const tpl::RemarkBy who : block.settings().who) {
        const bool master = who == tpl::RemarkBy::classMaster;
        const CatalogueText heading = master ? CatalogueText([](const L& c) { return c.tplRemarkClassMaster(); })
                                             : CatalogueText([](const L& c) { return c.tplRemarkPrincipal(); });
        const QString remark = (master ? decided.classMasterRemark : decided.principalRemark).value_or(QString());
        // The spacer fills the second column, so the heading row has as many cells as the table
        // has columns.
        rows.append({{padded(label(heading, Qt::AlignLeft, true, accent(), 0.85 * b), 3, 3), print::spacer(0)}, tint(),
            std::nullopt});
        print::BoxStyle writing;
        writing.padding = QMarginsF(4, 4, 4, 4);
        // Sets the height of the writing space from the text size, 34 at size 10, so it does not
        // depend on the remark being there.
        writing.height = 3.4 * b;
        rows.append(
            {{print::box(print::text(remark, st(b)), writing),
                 padded(label([](const L& c) { return c.tplSignature(); }, Qt::AlignLeft, false, grey616161, 0.8 * b),
                     4, 4)},
                {}, std::nullopt});
    }
    print::TableStyle style;
    // The cells bring their own padding of 3 or 4, so the table adds none; otherwise the two would
    // sum up.
    style.cellPadding = 0;
    style.minRowHeight = 0;
    style.cellsAtTop = true;
    style.borderWidth = 0.6;
    style.borderColor = grey757575;
    // The header row is passed empty, as the headings are ordinary rows. The widths share the
    // table 4 to 1.3: of 530, the remark gets 400 and the signature 130.
    return print::table({{Width::flex(4)}, {Width::flex(1.3)}}, print::TableRow {}, rows, style);
}

Block CardRender::decision() const
{
    const ReportCardDocument& card = document();
    const double b = fontSize();
    // A decision recorded on the card is printed as it stands and wins over the pass mark. Only
    // without one is the wording derived from `passed`, in both languages when the catalogue is
    // bilingual.
    const QString decided = card.decision.decision ? *card.decision.decision : text([passed = card.passed](const L& c) {
        return passed ? c.reportCardPassUpper() : c.reportCardFailUpper();
    });
    return print::row(
        {{label([](const L& c) { return c.tplDecision(); }, Qt::AlignLeft, true, std::nullopt, b), Width::natural()},
            {print::spacer(0), Width::fixed(b)}, {print::text(decided, st(1.15 * b, true, accent())), Width::flex()}},
        0, print::VAlign::center);
}

// Draws one box per signer in the template's order. A box with a signature on the card shows
// pictures, name, title and date; one without keeps its space and may carry notes at its foot.
Block CardRender::signatures(const tpl::SignaturesBlock& block) const
{
    const ReportCardDocument& card = document();
    const double b = fontSize();
    const bool stamp = block.settings().stamp;
    const std::vector<tpl::Signer>& who = block.settings().who;
    // Finds the signature on the card for a signer, or null. Parents and class masters have no
    // role to look up, so their boxes are always drawn unsigned. With two signatures of one role
    // the first counts. The pointer leads into the card's own list, which outlives this call.
    const auto signatureFor = [&](tpl::Signer signer) -> const ReportSignature* {
        if (signer != tpl::Signer::principal && signer != tpl::Signer::vicePrincipal)
            return nullptr;
        const SignerRole role = signer == tpl::Signer::principal ? SignerRole::principal : SignerRole::vicePrincipal;
        for (const ReportSignature& signature : card.signatures) {
            if (signature.role == role)
                return &signature;
        }
        return nullptr;
    };
    const auto centred = [](print::TextStyle style) {
        style.align = Qt::AlignHCenter;
        return style;
    };
    QList<print::RowChild> boxes;
    for (std::size_t i = 0; i < who.size(); ++i) {
        CatalogueText heading;
        switch (who[i]) {
        case tpl::Signer::parent:
            heading = [](const L& c) { return c.tplSignParent(); };
            break;
        case tpl::Signer::classMaster:
            heading = [](const L& c) { return c.tplSignClassMaster(); };
            break;
        case tpl::Signer::principal:
            heading = [](const L& c) { return c.tplSignPrincipal(); };
            break;
        case tpl::Signer::vicePrincipal:
            heading = [](const L& c) { return c.tplSignVicePrincipal(); };
            break;
        }
        QList<Block> lines {label(heading, Qt::AlignHCenter, true, std::nullopt, 0.85 * b)};
        // The index of the line that takes up the spare height of the box; -1 means that no line
        // does, and the box gets a plain column.
        qsizetype stretch = -1;
        if (const ReportSignature* signature = signatureFor(who[i])) {
            QList<Block> pictures;
            if (stamp)
                pictures << fittedImage(usablePicture(signature->stamp), 0.85);
            pictures << fittedImage(usablePicture(signature->signature));
            // Read before the pictures are appended, so it is the index they are about to get: 1,
            // right after the heading.
            stretch = lines.size();
            lines << layered(pictures) << print::text(signature->fullName, centred(st(0.85 * b, true)));
            if (signature->title && !signature->title->trimmed().isEmpty())
                lines << print::text(*signature->title, centred(st(0.75 * b, false, grey616161)));
            if (signature->on) {
                // The day is taken after the change to local time, since it can differ: 23:30 UTC
                // is already the next day one hour further east.
                const QString day = TemplateValues::date(signature->on->toLocalTime().date());
                lines << label(
                    [day](const L& c) { return c.tplSignedOn(day); }, Qt::AlignHCenter, false, grey616161, 0.75 * b);
            }
        } else {
            // Unsigned. On screen the principal's and vice-principal's boxes say what prints there.
            const bool hint = screen() && (who[i] == tpl::Signer::principal || who[i] == tpl::Signer::vicePrincipal);
            // The stamp note belongs to the last box alone, and is reached only when that box is
            // unsigned.
            const bool stampNote = stamp && i + 1 == who.size();
            if (hint || stampNote) {
                // An empty line takes the spare height, which pushes the notes below it to the
                // foot of the box. With neither note the box holds just its heading.
                stretch = lines.size();
                lines << print::spacer(0);
            }
            if (hint) {
                lines << label(
                    [](const L& c) { return c.tbSignatureHere(); }, Qt::AlignHCenter, false, grey9E9E9E, 0.7 * b);
            }
            if (stampNote)
                lines << label([](const L& c) { return c.tplStamp(); }, Qt::AlignHCenter, false, grey757575, 0.7 * b);
        }
        // The room inside the frame: the height of 10 times the size less the padding of half a
        // size above and below. At size 10 that is 100 - 5 - 5 = 90. It must change together with
        // the two numbers passed to outlined().
        const double inner = 9 * b;
        boxes.append({print::box(stretch >= 0 ? fillColumn(lines, stretch, inner) : print::column(lines),
                          outlined(0.5 * b, 10 * b)),
            Width::flex()});
    }
    return print::row(boxes, 0.6 * b, print::VAlign::center);
}

} // namespace quillora::reportcards::pdf

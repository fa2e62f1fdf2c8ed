/*
 * Turns one report card into print blocks as its template asks. body() walks the template's
 * blocks: spaced() adds the gaps, block() applies the block's style and frame, and content()
 * passes the block to the drawer of its kind. A row calls block() again for its cells, so sizes
 * multiply down the nesting. Drawers take their fonts and colours from st() and their wording from
 * label(), text() or local(), which handle the bilingual case. The drawing methods are const, and
 * onScreen() and styled() return changed copies, so drawing one block never alters the settings of
 * the next.
 */
#include "features/reportcards/data/pdf/card_render.h"

#include "core/localization/document_language.h"
#include "core/print/school_document.h"
#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/domain/template_values.h"
#include "l10n/catalogues.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::pdf {

using print::Block;
using print::FontFace;
using print::TextStyle;

QColor hexColour(const QString& text)
{
    // The check for exactly six digits lets the three conversions below go without error handling.
    // A short form such as "#FFF" does not match and takes the default colour.
    static const QRegularExpression hex(u"^[0-9A-Fa-f]{6}$"_s);
    const QString digits = QString(text).remove(u'#');
    if (!hex.match(digits).hasMatch())
        return QColor(0x1F, 0x4E, 0x79);
    return QColor(
        digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16), digits.mid(4, 2).toInt(nullptr, 16));
}

QColor mixed(const QColor& colour, double share)
{
    // Shrinks the channel's distance from white. With a share of 0.12, the red 0x1F (0.122)
    // becomes 1 - 0.878 * 0.12 = 0.895, about 228 of 255. A share of 1 keeps the colour and 0
    // gives white.
    const auto channel = [share](double c) { return 1 - (1 - c) * share; };
    return QColor::fromRgbF(
        float(channel(colour.redF())), float(channel(colour.greenF())), float(channel(colour.blueF())));
}

std::shared_ptr<const l10n::AppLocalizations> ownCatalogue(const l10n::AppLocalizations& catalogue)
{
    // The bilingual catalogue is told by its type, and before the locale name is read, since the
    // name is used just to tell French from the rest. A locale that does not start with "fr" gives
    // English.
    if (dynamic_cast<const l10n::AppLocalizationsBilingual*>(&catalogue))
        return l10n::l10nForDocument(l10n::DocumentLanguage::bilingual);
    return l10n::l10nForDocument(
        catalogue.localeName().startsWith(u"fr"_s) ? l10n::DocumentLanguage::fr : l10n::DocumentLanguage::en);
}

const l10n::AppLocalizations& englishCatalogue()
{
    // Created at the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const l10n::AppLocalizationsEn catalogue;
    return catalogue;
}

const l10n::AppLocalizations& frenchCatalogue()
{
    static const l10n::AppLocalizationsFr catalogue;
    return catalogue;
}

// Members are initialised in the order the class declares them, so the shared pointers are in
// place before the flags, colour and size read from them. Those initialisers must use the members,
// as the parameters are already moved from. The template is dereferenced here and must not be
// null.
CardRender::CardRender(std::shared_ptr<const ReportCardDocument> document,
    std::shared_ptr<const tpl::ReportTemplate> layout, std::shared_ptr<const l10n::AppLocalizations> catalogue)
    : m_document(std::move(document))
    , m_template(std::move(layout))
    , m_catalogue(std::move(catalogue))
    , m_bilingual(dynamic_cast<const l10n::AppLocalizationsBilingual*>(m_catalogue.get()) != nullptr)
    , m_accent(hexColour(m_template->style.accent))
    , m_fontSize(std::clamp(m_template->style.fontSize, 7.0, 12.0))
    , m_serif(m_template->style.font == tpl::TemplateFont::serif)
{
}

CardRender CardRender::onScreen(bool editing) const
{
    // The change is made on a copy, so this renderer goes on drawing as before. styled() copies
    // the two flags along, so nested blocks know that they are on screen too.
    CardRender next = *this;
    next.m_screen = true;
    next.m_editing = editing;
    return next;
}

CardRender CardRender::styled(const tpl::BlockStyle& style) const
{
    CardRender next = *this;
    // The product is not bounded again, so it can leave the page's 7..12 range. On a page of size
    // 10, a row scaled by 1.2 with a cell scaled by 0.8 gives 10 * 1.2 * 0.8 = 9.6 in the cell.
    next.m_fontSize = m_fontSize * style.textScale;
    // Bold, colour and alignment are not inherited once a block has a style of its own: a styled
    // cell in a bold row is bold only if its own style says so.
    next.m_bold = style.bold;
    next.m_textColour = style.textColor.isEmpty() ? std::nullopt : std::optional<QColor>(hexColour(style.textColor));
    switch (style.textAlign) {
    case tpl::TextAlignChoice::automatic:
        next.m_alignment = std::nullopt;
        break;
    case tpl::TextAlignChoice::left:
        next.m_alignment = Qt::AlignLeft;
        break;
    case tpl::TextAlignChoice::center:
        next.m_alignment = Qt::AlignHCenter;
        break;
    case tpl::TextAlignChoice::right:
        next.m_alignment = Qt::AlignRight;
        break;
    }
    // Unlike the alignment, where automatic clears the parent's choice, `page` keeps the font that
    // the copy brought along.
    if (style.font != tpl::FontChoice::page)
        next.m_serif = style.font == tpl::FontChoice::serif;
    return next;
}

TextStyle CardRender::st(std::optional<double> size, bool bold, std::optional<QColor> colour) const
{
    TextStyle style;
    style.size = size.value_or(m_fontSize);
    // A bold block makes its whole text heavy, including parts whose drawer asks for regular.
    const bool heavy = bold || m_bold;
    style.face
        = m_serif ? (heavy ? FontFace::serifBold : FontFace::serif) : (heavy ? FontFace::bold : FontFace::regular);
    const bool white = colour && *colour == QColor(Qt::white);
    // White is compared exactly, so a near-white colour gives way to the block's colour. Without a
    // block colour the one asked for is used, and black when none is.
    if (m_textColour && !white)
        style.color = *m_textColour;
    else
        style.color = colour.value_or(QColor(Qt::black));
    return style;
}

Block CardRender::label(const CatalogueText& text, Qt::Alignment align, bool bold, std::optional<QColor> colour,
    std::optional<double> size) const
{
    TextStyle first = st(size, bold, colour);
    first.align = align;
    if (m_bilingual) {
        const QString english = text(englishCatalogue());
        const QString french = text(frenchCatalogue());
        if (english != french) {
            // At size 10 the French line is 8.2. It goes through st() as well, so in a bold block
            // it is bold and a block's text colour replaces the grey.
            TextStyle second = st(size.value_or(m_fontSize) * 0.82, false, colour.value_or(grey616161));
            second.align = align;
            return print::column({print::text(english, first), print::text(french, second)});
        }
        return print::text(english, first);
    }
    return print::text(text(*m_catalogue), first);
}

QString CardRender::text(const CatalogueText& text) const
{
    if (!m_bilingual)
        return text(*m_catalogue);
    const QString english = text(englishCatalogue());
    const QString french = text(frenchCatalogue());
    return english == french ? english : english + u" / "_s + french;
}

QString CardRender::local(const tpl::LocalText& value, const CatalogueText& fallback) const
{
    // An empty function counts as no fallback and gives an empty text.
    if (value.isEmpty())
        return fallback ? text(fallback) : QString();
    if (m_bilingual) {
        // Trimming serves the test alone; a side is added with its own spaces. An English text
        // with a blank French side prints without a trailing separator.
        QStringList sides;
        if (!value.en.trimmed().isEmpty())
            sides << value.en;
        if (!value.fr.trimmed().isEmpty())
            sides << value.fr;
        return sides.join(u" / "_s);
    }
    return TemplateValues::local(*m_catalogue, value);
}

QString CardRender::num1(std::optional<double> number)
{
    return number ? TemplateValues::fixed(*number, 1) : QString();
}

QString CardRender::wholeOrOne(double number)
{
    // 4.0 equals its floor and prints without decimals, while 4.5 prints with one. A value such as
    // 3.04 is not whole, so it gets a decimal as well.
    return TemplateValues::fixed(number, number == std::floor(number) ? 0 : 1);
}

Block CardRender::padded(Block child, double horizontal, double vertical)
{
    return print::box(std::move(child), {QMarginsF(horizontal, vertical, horizontal, vertical)});
}

bool CardRender::solidHeader() const
{
    return m_template->style.headerFill == tpl::HeaderFill::solid;
}

QColor CardRender::headFill() const
{
    // Header fills other than solid share the light tint of the accent.
    return solidHeader() ? m_accent : headTint();
}

QColor CardRender::zebra() const
{
    return hexColour(m_template->style.zebraColor);
}

const std::vector<tpl::GradeBand>& CardRender::bands() const
{
    return m_template->grades.empty() ? tpl::defaultGradeBands() : m_template->grades;
}

Block CardRender::block(const tpl::ReportBlock& block) const
{
    const tpl::BlockStyle& style = block.style();
    // A block without style is drawn by this very renderer, so inside a row it keeps the row's
    // size, bold, colour, alignment and font.
    if (style.isDefault())
        return content(block);
    const CardRender inner = styled(style);
    Block drawn = inner.content(block);
    // The results table takes the text settings of its style through `inner`, but this method
    // gives it no box, width or offset.
    if (block.kind() == tpl::BlockKind::resultsTable)
        return drawn;
    // A radius alone does not bring a box; it counts only beside a border, a background or
    // padding.
    if (style.border != tpl::FrameWeight::none || !style.background.isEmpty() || style.padding > 0) {
        print::BoxStyle box;
        box.padding = QMarginsF(style.padding, style.padding, style.padding, style.padding);
        if (!style.background.isEmpty())
            box.fill = hexColour(style.background);
        if (style.border != tpl::FrameWeight::none) {
            // Weights other than thin and medium get the heaviest line.
            box.borderWidth = style.border == tpl::FrameWeight::thin ? 0.6
                : style.border == tpl::FrameWeight::medium           ? 1.2
                                                                     : 2.2;
            box.borderColor = style.borderColor.isEmpty() ? m_accent : hexColour(style.borderColor);
        }
        box.radius = style.radius > 0 ? style.radius : 0;
        drawn = print::box(drawn, box);
    }
    // Full width without an offset needs no placing. A block that is wide but shifted goes on and
    // has its width cut to 100: 120 with an offset of 5 is placed at 100.
    if (style.width >= 100 && style.offsetX == 0)
        return drawn;
    const Placement placement = style.align == tpl::BoxAlign::left ? Placement::left
        : style.align == tpl::BoxAlign::right                      ? Placement::right
                                                                   : Placement::center;
    return placed(drawn, std::min(style.width, 100.0), style.offsetX, placement);
}

Block CardRender::content(const tpl::ReportBlock& block) const
{
    using Kind = tpl::BlockKind;
    // The kind decides the type asked of as<>(), whose result is dereferenced unchecked, so kind
    // and type must agree. A new kind needs a case here, or it is drawn as an empty spacer.
    switch (block.kind()) {
    case Kind::letterhead:
        return letterhead(*block.as<tpl::LetterheadBlock>());
    case Kind::title:
        return title(*block.as<tpl::TitleBlock>());
    case Kind::studentDetails:
        return studentDetails(*block.as<tpl::StudentDetailsBlock>());
    case Kind::resultsTable:
        return resultsTable(*block.as<tpl::ResultsTableBlock>());
    case Kind::resultStrip:
        return resultStrip(*block.as<tpl::ResultStripBlock>());
    case Kind::attendanceConduct:
        return conduct(*block.as<tpl::AttendanceConductBlock>());
    case Kind::remarks:
        return remarks(*block.as<tpl::RemarksBlock>());
    case Kind::decision:
        return decision();
    case Kind::signatures:
        return signatures(*block.as<tpl::SignaturesBlock>());
    case Kind::freeText:
        return freeText(*block.as<tpl::FreeTextBlock>());
    case Kind::divider:
        return divider(*block.as<tpl::DividerBlock>());
    case Kind::stat:
        return stat(*block.as<tpl::StatBlock>());
    case Kind::row:
        return row(*block.as<tpl::RowBlock>());
    case Kind::statTable:
        return statTable(*block.as<tpl::StatTableBlock>());
    case Kind::sequenceAverages:
        return sequenceAverages(*block.as<tpl::SequenceAveragesBlock>());
    case Kind::gradeScale:
        return gradeScale(*block.as<tpl::GradeScaleBlock>());
    }
    return print::spacer(0);
}

QList<Block> CardRender::spaced(const tpl::ReportBlock& item) const
{
    QList<Block> parts;
    const tpl::BlockStyle& style = item.style();
    if (style.spaceAbove > 0)
        parts.append(print::spacer(style.spaceAbove));
    parts.append(block(item));
    // The gap follows the size of this renderer, not the block's own text scale, so scaled blocks
    // keep the rhythm of the page. At size 10 with 4 below, it is 4 + 9 = 13.
    parts.append(print::spacer(style.spaceBelow + 0.9 * m_fontSize));
    return parts;
}

QList<Block> CardRender::body() const
{
    QList<Block> blocks;
    for (const tpl::BlockPtr& item : m_template->blocks) {
        // Null entries are passed over and leave no gap.
        if (item)
            blocks.append(spaced(*item));
    }
    return blocks;
}

Block CardRender::freeText(const tpl::FreeTextBlock& block) const
{
    const tpl::FreeTextSettings& settings = block.settings();
    const double size = settings.small ? 0.8 * m_fontSize : m_fontSize;
    // Emphasis means bold, underlined and in the accent colour; other text is regular dark grey. A
    // text colour in the block's style replaces both colours.
    TextStyle style = settings.emphasis ? st(size, true, m_accent) : st(size, false, grey424242);
    style.underline = settings.emphasis;
    // The alignment of the block's style wins over the one in the text's own settings, which
    // counts when the style leaves it automatic.
    if (m_alignment)
        style.align = *m_alignment;
    else
        style.align = settings.align == tpl::TextAlignment::center ? Qt::AlignHCenter
            : settings.align == tpl::TextAlignment::right          ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
    // On screen an empty text stands in its place, so the block can be seen and picked; paper prints nothing.
    const CatalogueText placeholder = [](const l10n::AppLocalizations& c) { return c.tbBlockText(); };
    return print::text(local(settings.text, screen() ? placeholder : CatalogueText()), style);
}

Block CardRender::divider(const tpl::DividerBlock& block) const
{
    const double space = std::max(0.0, block.settings().space);
    // The rule's thickness is taken out of the space on both sides, so the divider is twice
    // `space` high: 6 gives 5.7 + 0.6 + 5.7 = 12. Below 0.3 the spacers fall to zero and the rule
    // alone remains.
    const double half = 0.3;
    return print::column({print::spacer(std::max(0.0, space - half)), print::rule(2 * half, m_accent),
        print::spacer(std::max(0.0, space - half))});
}

Block CardRender::row(const tpl::RowBlock& block) const
{
    QList<print::RowChild> cells;
    // Cells get equal shares of the width. A null cell still takes its share, so the others keep
    // their place. The call needs `this->` because the parameter hides the method's name.
    for (const tpl::BlockPtr& cell : block.settings().cells)
        cells.append({cell ? this->block(*cell) : print::spacer(0), print::Width::flex(1)});
    return print::row(cells, 0.8 * m_fontSize, print::VAlign::top);
}

Block CardRender::footer(const print::PageContext& page) const
{
    const double f = m_fontSize;
    QStringList items;
    if (!m_template->footer.isEmpty())
        items << local(m_template->footer);
    if (m_template->footerDate)
        items << TemplateValues::date(m_document->issuedAt.date());
    // On screen the brand line follows the page's size; on paper it is fixed.
    const Block brand = m_screen
        ? print::column({print::spacer(3),
            print::text(m_catalogue->printBrandMark(), {FontFace::mono, 0.6 * f, grey757575, 0.3, Qt::AlignHCenter})})
        : print::pdfBrandMark(*m_catalogue);
    // With no text, date or page number the rule is left out too, and the brand line stands alone.
    if (items.isEmpty() && !m_template->footerPageNumber)
        return brand;
    TextStyle small {m_serif ? FontFace::serif : FontFace::regular, 0.75 * f, grey616161};
    // The text cell is added even when it is empty: it takes the free width and so keeps the page
    // number at the right edge.
    QList<print::RowChild> parts {{print::text(items.join(u"   "_s), small), print::Width::flex()}};
    if (m_template->footerPageNumber) {
        TextStyle right = small;
        right.align = Qt::AlignRight;
        parts.append({print::text(QString::number(page.pageNumber) + u" / "_s + QString::number(page.pageCount), right),
            print::Width::natural()});
    }
    // The on-screen page is one page that grows: "1 / 1", and more room above the rule, which follows the
    // last block rather than standing at the foot of the page.
    return print::column({print::spacer(m_screen ? 2 * f : f), print::rule(0.5, m_accent), print::spacer(0.4 * f),
        print::row(parts, f, print::VAlign::center), brand});
}

} // namespace quillora::reportcards::pdf

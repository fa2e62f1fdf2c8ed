#pragma once

#include "core/print/pdf_blocks.h"
#include "core/print/pdf_document.h"
#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::reportcards::pdf {

namespace tpl = domain::templates;

// A text taken from a catalogue: the renderer asks it of the English and the French catalogue to print both.
using CatalogueText = std::function<QString(const l10n::AppLocalizations&)>;

// The colour of a colour text: six hexadecimal digits after every "#" is removed, else #1F4E79.
[[nodiscard]] QColor hexColour(const QString& text);
// The colour blended toward white, keeping `share` of it.
[[nodiscard]] QColor mixed(const QColor& colour, double share);

inline const QColor grey424242 {0x42, 0x42, 0x42};
inline const QColor grey616161 {0x61, 0x61, 0x61};
inline const QColor grey757575 {0x75, 0x75, 0x75};
inline const QColor grey9E9E9E {0x9E, 0x9E, 0x9E};
inline const QColor greyBDBDBD {0xBD, 0xBD, 0xBD};
inline const QColor markRed {0xC6, 0x28, 0x28};

// One card's renderer: the document, its template and catalogue, and the text settings of the block being drawn
// (page level, or a block's style on top of its parent's). Every block drawer is an operation of it. A value:
// copies share the document, template and catalogue.
class CardRender {
public:
    // The page-level renderer: the style's font size bounded to 7..12, no bold, colour or alignment of its own.
    CardRender(std::shared_ptr<const ReportCardDocument> document, std::shared_ptr<const tpl::ReportTemplate> layout,
        std::shared_ptr<const l10n::AppLocalizations> catalogue);

    // This renderer drawing the on-screen page instead of paper: one language (the catalogue's), one page that
    // grows with its content, and, while `editing`, placeholders for missing pictures. The drawers that differ
    // on screen ask `screen()`; everything else is drawn as on paper.
    [[nodiscard]] CardRender onScreen(bool editing) const;
    [[nodiscard]] bool screen() const { return m_screen; }
    [[nodiscard]] bool editing() const { return m_editing; }

    // This renderer under a block style: sizes multiply, bold, text colour, alignment and font are replaced.
    [[nodiscard]] CardRender styled(const tpl::BlockStyle& style) const;

    // The block in its frame (box, width, offset, placement) as its style asks.
    [[nodiscard]] print::Block block(const tpl::ReportBlock& block) const;
    // The block's drawing without the frame.
    [[nodiscard]] print::Block content(const tpl::ReportBlock& block) const;
    // One block of the page as the body lays it out: the space above, the framed block, the space below.
    [[nodiscard]] QList<print::Block> spaced(const tpl::ReportBlock& block) const;
    // The template's blocks one under the other with their spaces.
    [[nodiscard]] QList<print::Block> body() const;
    // The foot of a page: the footer row under a rule, when there is anything to show, and the brand line.
    [[nodiscard]] print::Block footer(const print::PageContext& page) const;

    // A text style by the renderer's rule: the size (the renderer's when none), bold when asked or when the block
    // is, the colour asked unless the block has a text colour of its own (which replaces all but white).
    [[nodiscard]] print::TextStyle st(std::optional<double> size = std::nullopt, bool bold = false,
        std::optional<QColor> colour = std::nullopt) const;
    // A heading label: with the bilingual catalogue and two different texts, the English line over the French at
    // 0.82 of the size, regular, grey unless a colour is asked; otherwise one line.
    [[nodiscard]] print::Block label(const CatalogueText& text, Qt::Alignment align = Qt::AlignLeft, bool bold = false,
        std::optional<QColor> colour = std::nullopt, std::optional<double> size = std::nullopt) const;
    // The joined text: "English / French" with the bilingual catalogue (once when equal), else the catalogue's.
    [[nodiscard]] QString text(const CatalogueText& text) const;
    // A template text: the joined fallback when both sides are blank; with the bilingual catalogue the sides
    // that are not blank joined by " / "; otherwise the side of the language, or the other when that is blank.
    [[nodiscard]] QString local(const tpl::LocalText& text, const CatalogueText& fallback = {}) const;
    // One decimal; the empty text without a number.
    [[nodiscard]] static QString num1(std::optional<double> number);
    // No decimals for a whole number, else one: coefficients and their totals.
    [[nodiscard]] static QString wholeOrOne(double number);
    // A padded text block.
    [[nodiscard]] static print::Block padded(print::Block child, double horizontal, double vertical);

    [[nodiscard]] QColor tint() const { return mixed(m_accent, 0.12); }
    [[nodiscard]] QColor headTint() const { return mixed(m_accent, 0.18); }
    [[nodiscard]] QColor headFill() const;
    [[nodiscard]] QColor zebra() const;
    [[nodiscard]] bool solidHeader() const;

    [[nodiscard]] const ReportCardDocument& document() const { return *m_document; }
    [[nodiscard]] const tpl::ReportTemplate& layout() const { return *m_template; }
    [[nodiscard]] const l10n::AppLocalizations& catalogue() const { return *m_catalogue; }
    [[nodiscard]] bool bilingual() const { return m_bilingual; }
    [[nodiscard]] double fontSize() const { return m_fontSize; }
    [[nodiscard]] QColor accent() const { return m_accent; }
    [[nodiscard]] std::optional<Qt::Alignment> alignment() const { return m_alignment; }
    [[nodiscard]] bool hasTextColour() const { return m_textColour.has_value(); }
    // The template's grade bands, or the default ones when it has none.
    [[nodiscard]] const std::vector<tpl::GradeBand>& bands() const;

    // Block drawers, one per kind (header blocks, results table, result blocks, figures).
    [[nodiscard]] print::Block letterhead(const tpl::LetterheadBlock& block) const;
    [[nodiscard]] print::Block title(const tpl::TitleBlock& block) const;
    [[nodiscard]] print::Block studentDetails(const tpl::StudentDetailsBlock& block) const;
    [[nodiscard]] print::Block resultsTable(const tpl::ResultsTableBlock& block) const;
    // The header cells of the results table, one per drawn column (each sequence and each term its own).
    [[nodiscard]] QList<print::Block> resultsHeader(const tpl::ResultsTableBlock& block) const;
    [[nodiscard]] print::Block resultStrip(const tpl::ResultStripBlock& block) const;
    [[nodiscard]] print::Block conduct(const tpl::AttendanceConductBlock& block) const;
    [[nodiscard]] print::Block remarks(const tpl::RemarksBlock& block) const;
    [[nodiscard]] print::Block decision() const;
    [[nodiscard]] print::Block signatures(const tpl::SignaturesBlock& block) const;
    [[nodiscard]] print::Block stat(const tpl::StatBlock& block) const;
    [[nodiscard]] print::Block statTable(const tpl::StatTableBlock& block) const;
    [[nodiscard]] print::Block sequenceAverages(const tpl::SequenceAveragesBlock& block) const;
    [[nodiscard]] print::Block gradeScale(const tpl::GradeScaleBlock& block) const;

private:
    [[nodiscard]] print::Block freeText(const tpl::FreeTextBlock& block) const;
    [[nodiscard]] print::Block divider(const tpl::DividerBlock& block) const;
    [[nodiscard]] print::Block row(const tpl::RowBlock& block) const;
    [[nodiscard]] print::Block remarksSigned(const tpl::RemarksBlock& block) const;

    std::shared_ptr<const ReportCardDocument> m_document;
    std::shared_ptr<const tpl::ReportTemplate> m_template;
    std::shared_ptr<const l10n::AppLocalizations> m_catalogue;
    bool m_bilingual = false;
    bool m_screen = false;
    bool m_editing = false;
    QColor m_accent;
    double m_fontSize = 9;
    bool m_bold = false;
    bool m_serif = false;
    std::optional<QColor> m_textColour;
    std::optional<Qt::Alignment> m_alignment;
};

// The standard heading of a results column; the empty text for the sequence and term columns.
[[nodiscard]] CatalogueText standardHeading(tpl::ResultColumn column);

// A catalogue of the same language as `catalogue` (English, French or bilingual), owned, so that a drawing can
// still be laid out when the caller's is gone.
[[nodiscard]] std::shared_ptr<const l10n::AppLocalizations> ownCatalogue(const l10n::AppLocalizations& catalogue);

// The English and French catalogues the renderer asks for the two sides of a text.
[[nodiscard]] const l10n::AppLocalizations& englishCatalogue();
[[nodiscard]] const l10n::AppLocalizations& frenchCatalogue();

} // namespace quillora::reportcards::pdf

/*
 * Turns a style into a font and breaks text into lines, giving points where Qt measures in device
 * units. With a TextMeasures in the context, fontFor() and breakLines() look the answer up there
 * and work it out only the first time; without one they do so on each call. Both ways end in
 * makeFont() and measure(), so they agree. The lookup keys hold neither theme, device nor scale,
 * so a TextMeasures must not be shared between contexts that differ in these.
 */
#include "core/print/pdf_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <unordered_map>

namespace quillora::print {
namespace {

QFont makeFont(const LayoutContext& context, const TextStyle& style)
{
    QFont font(context.theme.family(style.face));
    font.setPointSizeF(style.size);
    // The bold faces have the same family name as their regular ones, so the weight is what tells
    // them apart.
    font.setWeight(PdfTheme::isBold(style.face) ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setUnderline(style.underline);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

// Divides by the scale what the metrics give, and multiplies the width by it before breaking. A
// negative line spacing counts as 0.
TextLines measure(const LayoutContext& context, const QString& source, const TextStyle& style, double width,
    const QFont& font, const QFontMetricsF& metrics)
{
    const double k = context.scale;
    TextLines result;
    result.lineHeight = metrics.height() / k + qMax(0.0, style.lineSpacing);
    result.ascent = metrics.ascent() / k;
    // Half a device pixel more, so that a text laid out at its own natural width stays on one line.
    const double lineWidth = qMax(0.0, width) * k + 0.5;

    // A text without breaks that fits stays one line: no line breaking to run.
    if (!source.contains(QChar::LineFeed) && !source.contains(QChar::LineSeparator)) {
        QString line = source;
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        const double advance = metrics.horizontalAdvance(line);
        if (advance <= lineWidth) {
            result.lines.append(line);
            result.widths.append(advance / k);
            return result;
        }
    }

    QString text = source;
    // QTextLayout breaks a line at a line separator, not at a line feed. The replacement is one
    // character for one, so positions stay the same.
    text.replace(QChar::LineFeed, QChar::LineSeparator);
    QTextLayout layout(text, font, context.device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (ranges.isEmpty())
        ranges.append({0, 0});

    // A `maxLines` of 0 or less sets no limit.
    const bool cut = style.maxLines > 0 && ranges.size() > style.maxLines;
    const qsizetype kept = cut ? style.maxLines : ranges.size();
    for (qsizetype i = 0; i < kept; ++i) {
        QString line = text.mid(ranges[i].first, ranges[i].second);
        // The last kept line takes all the remaining text, joined by single spaces and shortened
        // to fit. With `maxLines` 2, three short lines a, b and c become "a" and "b c", with no
        // ellipsis as nothing is lost.
        if (cut && i == kept - 1)
            line = metrics.elidedText(text.mid(ranges[i].first).simplified(), Qt::ElideRight, lineWidth);
        // Line separators count as spaces, so a break at the end of a line goes too and does not
        // add to its width.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        result.lines.append(line);
        result.widths.append(metrics.horizontalAdvance(line) / k);
    }
    return result;
}

// What a style's font depends on, and what its lines depend on besides.
struct FontKey {
    // Each style field that makeFont() reads must be here, or styles that differ in it would get
    // the same font.
    FontFace face;
    double size;
    double letterSpacing;
    bool underline;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};
FontKey fontKey(const TextStyle& style)
{
    return {style.face, style.size, style.letterSpacing, style.underline};
}

struct LinesKey {
    QString text;
    FontKey font;
    double lineSpacing;
    int maxLines;
    double width;
    friend bool operator==(const LinesKey&, const LinesKey&) = default;
};

// Equal keys must hash alike, so hash no field that the comparison leaves out.
struct KeyHash {
    size_t operator()(const FontKey& key) const
    {
        return qHashMulti(0, int(key.face), key.size, key.letterSpacing, key.underline);
    }
    size_t operator()(const LinesKey& key) const
    {
        return qHashMulti((*this)(key.font), key.text, key.lineSpacing, key.maxLines, key.width);
    }
};

struct MeasuredFont {
    QFont font;
    QFontMetricsF metrics;
};

} // namespace

struct TextMeasures::Tables {
    std::unordered_map<FontKey, MeasuredFont, KeyHash> fonts;
    std::unordered_map<LinesKey, TextLines, KeyHash> lines;

    // The reference stays valid while more fonts are added, since an unordered_map does not move
    // its elements.
    const MeasuredFont& fontOf(const LayoutContext& context, const TextStyle& style)
    {
        const FontKey key = fontKey(style);
        auto found = fonts.find(key);
        if (found == fonts.end()) {
            QFont font = makeFont(context, style);
            QFontMetricsF metrics(font, context.device);
            found = fonts.emplace(key, MeasuredFont {std::move(font), std::move(metrics)}).first;
        }
        return found->second;
    }
};

TextMeasures::TextMeasures()
    : m_tables(std::make_unique<Tables>())
{
}

// Defined here because the unique_ptr can delete Tables only where the type is complete.
TextMeasures::~TextMeasures() = default;

QFont TextMeasures::font(const LayoutContext& context, const TextStyle& style)
{
    return m_tables->fontOf(context, style).font;
}

// The width is compared exactly, so the same text at a slightly different width is measured again.
// Entries stay until the object goes.
TextLines TextMeasures::lines(const LayoutContext& context, const QString& text, const TextStyle& style, double width)
{
    LinesKey key {text, fontKey(style), style.lineSpacing, style.maxLines, width};
    const auto found = m_tables->lines.find(key);
    if (found != m_tables->lines.end())
        return found->second;
    const MeasuredFont& font = m_tables->fontOf(context, style);
    TextLines measured = measure(context, text, style, width, font.font, font.metrics);
    m_tables->lines.emplace(std::move(key), measured);
    return measured;
}

QFont fontFor(const LayoutContext& context, const TextStyle& style)
{
    return context.measures ? context.measures->font(context, style) : makeFont(context, style);
}

TextLines breakLines(const LayoutContext& context, const QString& source, const TextStyle& style, double width)
{
    if (context.measures)
        return context.measures->lines(context, source, style, width);
    const QFont font = makeFont(context, style);
    return measure(context, source, style, width, font, QFontMetricsF(font, context.device));
}

} // namespace quillora::print

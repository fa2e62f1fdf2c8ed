#include "core/print/pdf_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace quillora::print {

QFont fontFor(const LayoutContext& context, const TextStyle& style)
{
    QFont font(context.theme.family(style.face));
    font.setPointSizeF(style.size);
    font.setWeight(PdfTheme::isBold(style.face) ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setUnderline(style.underline);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

TextLines breakLines(const LayoutContext& context, const QString& source, const TextStyle& style, double width)
{
    const QFont font = fontFor(context, style);
    const QFontMetricsF metrics(font, context.device);
    const double k = context.scale;
    TextLines result;
    result.lineHeight = metrics.height() / k + qMax(0.0, style.lineSpacing);
    result.ascent = metrics.ascent() / k;
    // Half a device pixel more, so that a text laid out at its own natural width stays on one line.
    const double lineWidth = qMax(0.0, width) * k + 0.5;
    QString text = source;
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

    const bool cut = style.maxLines > 0 && ranges.size() > style.maxLines;
    const qsizetype kept = cut ? style.maxLines : ranges.size();
    for (qsizetype i = 0; i < kept; ++i) {
        QString line = text.mid(ranges[i].first, ranges[i].second);
        if (cut && i == kept - 1)
            line = metrics.elidedText(text.mid(ranges[i].first).simplified(), Qt::ElideRight, lineWidth);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        result.lines.append(line);
        result.widths.append(metrics.horizontalAdvance(line) / k);
    }
    return result;
}

} // namespace quillora::print

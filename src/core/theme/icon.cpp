/*
 * Draws icons as text in an icon font, where a ligature turns the name into a single glyph. Icons
 * handed to Qt carry an engine holding the name and the colour choice; painting and pixmap
 * requests both end in Icon::paint. A theme role is turned into a colour only at that moment.
 */
#include "core/theme/icon.h"

#include "core/theme/quillora_theme.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QIconEngine>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace quillora::theme {
namespace {

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(QString name, Icon::Color color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Resolved on each paint, so a role gives the colour of the theme current at that time.
        QColor color = resolveColor(m_color);
        // Multiplies the colour's own alpha: one at 0.5 is drawn at 0.19 when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        Icon::paint(*painter, rect, m_name, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Nothing to draw on at no size (a button whose icon size is still 0): a painter would refuse it.
        if (size.isEmpty() || scale <= 0)
            return {};
        // The pixmap holds device pixels while the painter works in logical ones: size 24 at scale
        // 2 makes 48 by 48 pixels, still painted as a 24 by 24 rectangle. The fill is needed
        // because a new pixmap's content is undefined.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_name, m_color); }
    QString key() const override { return u"quillora.glyph"_s; }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    Icon::Color m_color;
};

} // namespace

QString Icon::fontFamily()
{
    return u"Material Icons"_s;
}

QFont Icon::font(double pixelSize)
{
    QFont font(fontFamily());
    // Qt wants a pixel size above zero, so a tiny or empty rectangle still asks for 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Keeps Qt from taking missing glyphs from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool Icon::exists(const QString& name)
{
    if (name.isEmpty() || !QFontDatabase::families().contains(fontFamily()))
        return false;
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A known ligature such as "home" ends as one glyph. An unknown name stays several glyphs, one
    // per letter, and glyph index 0 means the font has no such character.
    return runs.size() == 1 && runs.first().glyphIndexes().size() == 1 && runs.first().glyphIndexes().first() != 0;
}

void Icon::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The smaller side sets the size, so a 40 by 24 rectangle gets a 24 pixel glyph in its centre.
    painter.setFont(font(qMin(rect.width(), rect.height())));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap Icon::pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    return icon(name, color).pixmap(QSize(size, size), devicePixelRatio);
}

QIcon Icon::icon(const QString& name, Color color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(name, std::move(color)));
}

QColor resolveColor(const Icon::Color& color)
{
    if (const auto* role = std::get_if<ColorRole>(&color))
        return themeColor(*role);
    return std::get<QColor>(color);
}

} // namespace quillora::theme

/*
 * Captures what a print block or a painting function draws, as lists of texts, lines, fills,
 * pictures and paths that tests can compare. record lays the block out at 1200 dpi and paints it
 * through a QPainter on RecordingDevice, whose RecordingEngine receives the drawing calls. The
 * engine follows the painter's state, maps each shape to device units and divides by the scale to
 * get points. recordPainter takes the same path at scale 1, where painter units already are
 * points.
 */
#include "recorded_drawing.h"

#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

namespace quillora::reportcards::testing {
namespace {

constexpr int dpi = 1200;

// Claims every paint feature, so QPainter hands over transforms, opacity and paths instead of
// emulating them. It refers to the Drawing without owning it, so the Drawing must outlive the
// engine.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine(Drawing& drawing, double scale)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_drawing(drawing)
        , m_scale(scale)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Qt sends only what has changed, marked by the dirty flags. The rest of the state must be
    // kept from earlier calls.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyOpacity)
            m_opacity = state.opacity();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The transform leads to device units and the division to points: at 1200 dpi the scale is
        // 1200 / 72, so 1000 units become 60 points.
        const QPointF at = m_transform.map(p) / m_scale;
        const QFont font = item.font();
        // pointSizeF is -1 for a font whose size was set in pixels.
        m_drawing.texts.append(
            {item.text(), at, item.width() / m_scale, m_pen.color(), font.bold(), font.underline(), font.pointSizeF()});
    }
    // Records the brush colour alone, so the outline of a rectangle leaves no trace. Under a
    // rotation mapRect gives the bounding box.
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r = m_transform.mapRect(rects[i]);
            m_drawing.fills.append({QRectF(r.topLeft() / m_scale, r.size() / m_scale), m_brush.color()});
        }
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l = m_transform.map(lines[i]);
            m_drawing.lines.append(
                {QLineF(l.p1() / m_scale, l.p2() / m_scale), m_pen.widthF() / m_scale, m_pen.color()});
        }
    }
    void drawPath(const QPainterPath& path) override
    {
        // Each move starts a new subpath: a rectangle with a rectangular hole counts as 2.
        int subpaths = 0;
        for (int i = 0; i < path.elementCount(); ++i)
            subpaths += path.elementAt(i).isMoveTo() ? 1 : 0;
        const bool filled = m_brush.style() != Qt::NoBrush;
        m_drawing.paths.append({subpaths, filled, filled ? m_brush.color() : m_pen.color(), m_pen.widthF() / m_scale});
    }
    // Polygons are recorded among the paths, as one subpath. The draw mode is dropped, so an open
    // polyline looks the same as a closed polygon.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        drawPath(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF&) override
    {
        const QRectF mapped = m_transform.mapRect(r);
        // Keeps the pixel size next to the size in points, so that a test can work out the
        // resolution of the picture.
        m_drawing.pictures.append(
            {QRectF(mapped.topLeft() / m_scale, mapped.size() / m_scale), pixmap.size(), m_opacity});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        const QRectF mapped = m_transform.mapRect(r);
        m_drawing.pictures.append(
            {QRectF(mapped.topLeft() / m_scale, mapped.size() / m_scale), image.size(), m_opacity});
    }

private:
    Drawing& m_drawing;
    double m_scale;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1;
    QTransform m_transform;
};

class RecordingDevice final : public QPaintDevice {
public:
    RecordingDevice(Drawing& drawing, double scale, QSizeF points)
        : m_engine(drawing, scale)
        , m_points(points)
    {
    }
    // Qt asks for a mutable engine from a const method. The engine is a member, so the device must
    // outlive any painter on it.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&m_engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            // Points become dots, cut to a whole number: 595 points give 595 * 1200 / 72 = 9916.
            return int(m_points.width() * dpi / 72);
        case PdmHeight:
            return int(m_points.height() * dpi / 72);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this value by the same factor, which yields a pixel ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1000;
        }
    }

private:
    RecordingEngine m_engine;
    QSizeF m_points;
};

// A single pixel is enough, since the image only lends its resolution to text measuring. It is
// static, so the pointer in a layout context stays valid.
QImage& measuring()
{
    static QImage image = [] {
        QImage made(1, 1, QImage::Format_ARGB32);
        // Qt stores resolution per metre: 1200 / 0.0254 rounds to 47244.
        made.setDotsPerMeterX(qRound(dpi / 0.0254));
        made.setDotsPerMeterY(qRound(dpi / 0.0254));
        return made;
    }();
    return image;
}

} // namespace

QList<Drawing::Text> Drawing::find(const QString& text) const
{
    QList<Text> found;
    for (const Text& item : texts) {
        if (item.text == text)
            found.append(item);
    }
    return found;
}

Drawing::Text Drawing::first(const QString& text) const
{
    const QList<Text> found = find(text);
    return found.isEmpty() ? Text {} : found.first();
}

QString Drawing::allText() const
{
    QStringList lines;
    for (const Text& item : texts)
        lines << item.text;
    return lines.join(u'\n');
}

Drawing record(const print::Block& block, double width)
{
    // As every PDF does: fonts registered anew, so that font engines of an earlier drawing are not reused.
    print::refreshPdfFonts();
    const print::PdfTheme theme = async::runTask(print::pdfTheme());
    print::LayoutContext layout {&measuring(), dpi / 72.0, theme};
    // The height is needed before the device exists, because it sets the page size. The page gets
    // 10 points more than the block.
    const double height = block->height(layout, width);
    Drawing drawing;
    RecordingDevice device(drawing, layout.scale, QSizeF(width, height + 10));
    QPainter painter(&device);
    print::PaintContext paint {painter, layout};
    block->paint(paint, QRectF(0, 0, width, height));
    // Ends painting while the device and its engine still exist, and before the drawing is
    // returned.
    painter.end();
    return drawing;
}

Drawing recordPainter(const std::function<void(QPainter&)>& paint, QSizeF size)
{
    Drawing drawing;
    // The device still reports 1200 dpi, but with scale 1 the recorded coordinates are those that
    // the function used.
    RecordingDevice device(drawing, 1, size);
    QPainter painter(&device);
    paint(painter);
    painter.end();
    return drawing;
}

} // namespace quillora::reportcards::testing

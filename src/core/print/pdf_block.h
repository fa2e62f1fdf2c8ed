#pragma once

#include "core/print/pdf_theme.h"

#include <QRectF>

#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;

namespace quillora::print {

// How far a measured size may pass the room it is laid into and still fit: rounding of the text's measures.
inline constexpr double layoutEpsilon = 1e-6;

// Where blocks are measured: the writer's device (1200 dpi) and its device pixels per PDF point. Every size
// of the layout is in PDF points; text is measured in device pixels and converted, so that sizes such as 8.5
// points keep their fraction.
class TextMeasures;
struct LayoutContext {
    QPaintDevice* device = nullptr;
    double scale = 1; // device pixels per point
    PdfTheme theme;
    // The texts already measured in this document (none: each text is measured where it is).
    TextMeasures* measures = nullptr;
};

// Where blocks are painted: the painter on the writer, with the layout's context.
struct PaintContext {
    QPainter& painter;
    const LayoutContext& layout;

    [[nodiscard]] QRectF toDevice(const QRectF& points) const
    {
        const double k = layout.scale;
        return {points.x() * k, points.y() * k, points.width() * k, points.height() * k};
    }
};

class PdfBlock;
using Block = std::shared_ptr<const PdfBlock>;

// A block cut at a page end: the part that fits and the part for the next page.
struct BlockSplit {
    Block head;
    Block rest;
};

// One piece of a page: laid out at a given width, it has a height, paints itself into a rectangle, and may be
// split across pages. Blocks are immutable; some keep their last measurement.
class PdfBlock {
public:
    virtual ~PdfBlock() = default;

    [[nodiscard]] virtual double height(const LayoutContext& context, double width) const = 0;
    // The width the block takes on a line of its own when it is not stretched; 0 for blocks that take the
    // width they are given.
    [[nodiscard]] virtual double naturalWidth(const LayoutContext& context) const
    {
        (void)context;
        return 0;
    }
    virtual void paint(PaintContext& context, const QRectF& rect) const = 0;
    // Whether the painting stays inside a rectangle `width` wide and as high as the block is at that width, so
    // that whoever paints it need not clip it. False unless the block knows.
    [[nodiscard]] virtual bool staysInside(const LayoutContext& context, double width) const
    {
        (void)context, (void)width;
        return false;
    }
    // The part that fits into `available` points and the rest. None when the block cannot be cut there; with
    // `force` (the block starts a page and is taller than it) the head takes at least one unit, clipped when
    // that unit alone is too tall.
    [[nodiscard]] virtual std::optional<BlockSplit> split(
        const LayoutContext& context, double width, double available, bool force) const
    {
        (void)context, (void)width, (void)available, (void)force;
        return std::nullopt;
    }
};

} // namespace quillora::print

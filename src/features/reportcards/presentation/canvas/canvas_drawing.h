#pragma once

#include "core/print/pdf_block.h"

#include <QRectF>

class QPainter;

// Drawing the print layer's blocks on screen. Blocks are measured exactly as the PDF writer measures them
// (1200 dpi), so that the on-screen page breaks its lines where the paper does, and painted scaled to the
// screen: `zoom` screen pixels per page unit (one unit is one PDF point).
namespace quillora::reportcards::canvas {

// The measuring context of every on-screen page.
[[nodiscard]] const print::LayoutContext& screenLayout();

// The block's height in page units at `width` units.
[[nodiscard]] double unitsHigh(const print::Block& block, double width);

// Paints the block into `rect`, the painter working in page units and drawing `zoom` device pixels per unit.
void paintBlock(QPainter& painter, const print::Block& block, const QRectF& rect, double zoom);

} // namespace quillora::reportcards::canvas

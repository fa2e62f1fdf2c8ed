#pragma once

#include "quillora_domain/report_template/template_style.h"

#include <QColor>
#include <QImage>
#include <QSizeF>

class QPainter;

// What every page of a printed card carries besides its blocks. Painters take the painter in points from the
// page's top-left corner and work out the pattern in PDF space (origin at the bottom-left, y upwards).
namespace quillora::reportcards::pdf {

// Where the pattern is measured from: the printed page counts from its foot (PDF space), the on-screen page,
// which grows downwards, from its top.
enum class PatternOrigin { bottom, top };

// The paper colour over the whole page, then the style's pattern in its colour (lines 0.4 wide, 14 apart).
void paintPaper(QPainter& painter, QSizeF page, const domain::templates::TemplateStyle& style,
    PatternOrigin origin = PatternOrigin::bottom);
// The page border in `colour`: single, double or ornate (two frames and a chain of diamonds).
void paintBorder(QPainter& painter, QSizeF page, domain::templates::PageBorder border, const QColor& colour,
    PatternOrigin origin = PatternOrigin::bottom);
// The badge fitted into 360 by 360 points, centred on the page, at 8 % opacity. A null badge paints nothing.
void paintWatermark(QPainter& painter, QSizeF page, const QImage& badge);

} // namespace quillora::reportcards::pdf

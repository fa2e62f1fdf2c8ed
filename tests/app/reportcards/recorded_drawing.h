#pragma once

#include "core/print/pdf_block.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quillora::reportcards::testing {

// What a drawing put on its page, in points from the top-left of where it was drawn.
struct Drawing {
    struct Text {
        QString text;
        QPointF baseline; // left end
        double width = 0;
        QColor colour;
        bool bold = false;
        bool underline = false;
        double size = 0;
    };
    struct Line {
        QLineF line;
        double width = 0;
        QColor colour;
    };
    struct Fill {
        QRectF rect;
        QColor colour;
    };
    struct Picture {
        QRectF rect;
        QSize size;
        double opacity = 1;
    };
    struct Path {
        int subpaths = 0;
        bool filled = false;
        QColor colour;
        double width = 0;
    };
    QList<Text> texts;
    QList<Line> lines;
    QList<Fill> fills;
    QList<Picture> pictures;
    QList<Path> paths;

    // The texts equal to `text`, in drawing order.
    QList<Text> find(const QString& text) const;
    // The first text equal to `text`; a default one with an empty text when there is none.
    Text first(const QString& text) const;
    // Every text, in drawing order, one per line of the result.
    QString allText() const;
};

// Draws the block `width` points wide, measured as the PDF writer measures (1200 dpi).
Drawing record(const print::Block& block, double width);
// Paints with a painter in points over a page of `size`.
Drawing recordPainter(const std::function<void(QPainter&)>& paint, QSizeF size);

} // namespace quillora::reportcards::testing

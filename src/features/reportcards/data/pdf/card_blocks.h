#pragma once

#include "core/print/pdf_blocks.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <optional>

class QPainter;

// Layout pieces of the printed report card that the print layer has no general form for.
namespace quillora::reportcards::pdf {

enum class Placement { left, center, right };

// The child at `percent` of the width given, placed at the left, centre or right of it, and drawn `offsetX`
// points further right (negative: left) without moving anything else.
[[nodiscard]] print::Block placed(print::Block child, double percent, double offsetX, Placement placement);

// Children painted one over the other in the same rectangle, the first at the bottom; as high as the highest.
[[nodiscard]] print::Block layered(QList<print::Block> children);

// A column `height` points high whose child at `stretch` takes the height the others leave.
[[nodiscard]] print::Block fillColumn(QList<print::Block> children, qsizetype stretch, double height);

// A picture as large as fits inside the rectangle it is painted in, centred, undistorted; it takes no height
// of its own. A null picture paints nothing.
[[nodiscard]] print::Block fittedImage(QImage picture, double opacity = 1);

enum class PhotoShape { square, rounded, circle };
// A box of `width` by `height` holding the picture scaled to cover it (what overflows is cut), centred and
// clipped to the shape, with a frame 0.8 wide in `frame` when given. A null picture leaves the box empty. A fill,
// when given, lies under the picture inside the shape.
[[nodiscard]] print::Block photoBox(QImage picture, double width, double height, PhotoShape shape,
    std::optional<QColor> frame, std::optional<QColor> fill = std::nullopt);

// A picture the report card can draw: at least 8 bytes that begin as a PNG (0x89 0x50 0x4E) or a JPEG (0xFF
// 0xD8) file and decode; a null image otherwise.
[[nodiscard]] QImage usablePicture(const std::optional<QByteArray>& bytes);
// A picture the on-screen page can draw: more than 8 bytes in any format the toolkit decodes; a null image
// otherwise.
[[nodiscard]] QImage screenPicture(const std::optional<QByteArray>& bytes);

// The outlined marks the on-screen page puts where a picture is missing while a template is edited.
enum class Mark { shield, person };
// The mark `size` wide and high, centred in `rect` (in the painter's units), stroked in `colour`.
void paintMark(QPainter& painter, const QRectF& rect, Mark mark, double size, const QColor& colour);
// A block `size` high holding the mark centred.
[[nodiscard]] print::Block markBlock(Mark mark, double size, QColor colour);

} // namespace quillora::reportcards::pdf

/*
 * Sets up a text label once, in its constructor, with a fixed monospaced font, spacing and colour.
 */
#include "core/widgets/brand_mark.h"

#include "core/theme/typography.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

BrandMark::BrandMark(const QString& text, double fontSize, QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(u"brandMark"_s);
    QFont font;
    font.setFamilies({u"Courier"_s, u"Courier New"_s, u"monospace"_s});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(theme::pointsFromPixels(fontSize));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    setFont(font);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setContentsMargins(0, 3, 0, 0);
    // The label's own style sheet sets the colour, so a palette change does not alter this grey.
    setStyleSheet(u"color: #757575;"_s);
}

} // namespace quillora::widgets

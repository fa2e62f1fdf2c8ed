/*
 * Places a logo mark and an optional name side by side by hand, without a layout, so sizeHint and
 * resizeEvent must agree on the rounded mark size and the gap.
 */
#include "core/widgets/brand_logo.h"

#include "core/widgets/kit.h"
#include "core/widgets/logo_mark.h"

#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {
constexpr int nameGap = 8;
}

BrandLogo::BrandLogo(double size, bool showName, std::optional<QColor> nameColor, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_mark(new LogoMark(size, this))
{
    setObjectName(u"brandLogo"_s);
    if (showName) {
        // The product's name is never translated.
        m_name = makeLabel(u"Quillora"_s, theme::TextStyle::titleLarge, this);
        m_name->setObjectName(u"brandLogoName"_s);
        setBold(m_name);
        QFont font = m_name->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        m_name->setFont(font);
        if (nameColor)
            m_name->setStyleSheet(u"color: %1;"_s.arg(nameColor->name(QColor::HexArgb)));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Size 28.5 rounds up to 29; with a name of 90 by 24 the hint is 29 + 8 + 90 = 127 wide and 29
// high.
QSize BrandLogo::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    if (!m_name)
        return {side, side};
    const QSize name = m_name->sizeHint();
    return {side + nameGap + name.width(), qMax(side, name.height())};
}

void BrandLogo::resizeEvent(QResizeEvent*)
{
    // The mark's square starts at the left edge; its shadow room lies around it.
    const int side = int(std::ceil(m_size));
    // The mark's widget is larger than its square by this margin, so it is moved back by as much.
    // With size 28, margin 6 and height 40, top is 6 and the widget goes to (-6, 0).
    const int margin = LogoMark::shadowMargin(m_size);
    const int top = (height() - side) / 2;
    m_mark->move(-margin, top - margin);
    if (m_name)
        m_name->setGeometry(side + nameGap, 0, width() - side - nameGap, height());
}

} // namespace quillora::widgets

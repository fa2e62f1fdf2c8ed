#pragma once

#include <QProxyStyle>

namespace quillora::theme {

// The platform style with the few things the style sheet cannot reach drawn in the theme's colours: check
// boxes and radio buttons (an outline that stands out from every surface, the accent when on) and the hint text
// of fields (the secondary text colour rather than the text at half strength). The menu bar's overflow arrow,
// asked for when the bar is built but shown only when its menus do not fit, is looked up when first drawn: the
// lookup loads the icon theme's plug-in, which would otherwise come before the first frame.
class QuilloraStyle : public QProxyStyle {
    Q_OBJECT
public:
    QuilloraStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace quillora::theme

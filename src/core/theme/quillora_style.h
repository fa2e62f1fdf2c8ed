#pragma once

#include <QProxyStyle>

namespace quillora::theme {

// The platform style with the few things the style sheet cannot reach drawn in the theme's colours: check
// boxes and radio buttons (an outline that stands out from every surface, the accent when on) and the hint text
// of fields (the secondary text colour rather than the text at half strength).
class QuilloraStyle : public QProxyStyle {
    Q_OBJECT
public:
    QuilloraStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace quillora::theme

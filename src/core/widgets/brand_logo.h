#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillora::widgets {

class LogoMark;

// The logo mark, followed (when the name is shown) 8 pixels on by "Quillora" in the large title style,
// bold, in the on-surface colour or the given one. As wide as its content.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    BrandLogo(double size, bool showName, std::optional<QColor> nameColor = std::nullopt, QWidget* parent = nullptr);

    LogoMark* mark() const { return m_mark; }
    QLabel* name() const { return m_name; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_size;
    LogoMark* m_mark;
    QLabel* m_name = nullptr;
};

} // namespace quillora::widgets

#pragma once

#include <QWidget>

namespace quillora::widgets {

// A text on one line that never widens its layout. `elide` cuts it with an ellipsis; `shrink` scales the
// font down until the text fits. The colour and size come from the widget's text style and palette.
class OneLineLabel : public QWidget {
    Q_OBJECT
public:
    enum class Overflow { elide, shrink };

    explicit OneLineLabel(Overflow overflow, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Left by default; the text stays on one line, vertically centred.
    void setHorizontalAlignment(Qt::Alignment alignment);
    // The font actually drawn (shrunk when the text does not fit).
    QFont drawnFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Overflow m_overflow;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace quillora::widgets

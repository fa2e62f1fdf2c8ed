#pragma once

#include <QPushButton>

namespace quillora::widgets {

// A button laid out with widgets of its own (a card, a row of a list): as large as its layout needs, and as
// tall as its wrapped texts need at the width it is given. A plain button measures only its own text.
class ContentButton : public QPushButton {
    Q_OBJECT
public:
    explicit ContentButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace quillora::widgets

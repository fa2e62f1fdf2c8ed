#pragma once

#include <QLabel>
#include <QString>

namespace quillora::widgets {

// The small monospaced brand line of on-screen document previews: the text centred in Courier (else Courier New,
// else any monospaced face) at the given size in logical pixels, grey #757575, 0.3 letter spacing, 3 pixels below what
// is above it.
class BrandMark : public QLabel {
    Q_OBJECT
public:
    BrandMark(const QString& text, double fontSize, QWidget* parent = nullptr);
};

} // namespace quillora::widgets

#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace quillora::widgets {

// The QR code of a text (an authenticator's provisioning address, say), drawn black on white with a quiet zone
// of four modules, as large as whole pixels per module allow.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(const QString& text, QWidget* parent = nullptr);

    // One pixel per module, white around; a null image when the text cannot be encoded.
    static QImage encode(const QString& text);
    const QImage& image() const { return m_image; }

    QSize sizeHint() const override { return {180, 180}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace quillora::widgets

#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillora::school {

// How a picture fills its box: whole and centred (a badge) or filling it, cut at the edges (a banner).
enum class BrandingFit { contain, cover };

// A stored branding picture at a fixed size. Without a path, while the download fails, when it gives nothing or
// bytes that do not decode: the placeholder, or without one the empty box (rounded, the highest surface colour,
// an image icon). While it loads: a small spinner in the middle.
class BrandingImage : public QWidget {
    Q_OBJECT
public:
    BrandingImage(std::optional<QString> path, int width, int height, BrandingFit fit, QWidget* placeholder = nullptr,
        QWidget* parent = nullptr);

    enum class Shown { fallback, loading, picture };
    Shown shown() const { return m_shown; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFallback();
    void showLoading();
    void showPicture(QImage picture);

    QSize m_size;
    BrandingFit m_fit;
    QPointer<QWidget> m_placeholder;
    QWidget* m_spinner = nullptr;
    QImage m_picture;
    Shown m_shown = Shown::fallback;
};

} // namespace quillora::school

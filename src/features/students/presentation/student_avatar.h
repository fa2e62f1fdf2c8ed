#pragma once

#include "data/media/media_ref.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillora::students {

// A pupil's round photo, or their initials. Without a reference, or while the picture loads or cannot be had,
// the initials in the primary colour on a light tint of it; with a picture, the picture over a neutral circle
// with muted initials behind it, so bytes that do not decode still show the initials. The picture comes from the
// media cache (mediaBytesProvider) and follows a newer copy under the same key.
class StudentAvatar : public QWidget {
    Q_OBJECT

public:
    // Watches the picture in the widget's scope (scopeFor): give the parent here.
    StudentAvatar(QString initials, std::optional<media::MediaRef> ref, int radius, QWidget* parent);

    QString initials() const { return m_initials; }
    // Whether a decoded picture is drawn.
    bool showsPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override { return {2 * m_radius, 2 * m_radius}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    int m_radius;
    bool m_hasBytes = false;
    QImage m_picture;
};

} // namespace quillora::students

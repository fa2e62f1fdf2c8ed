/*
 * Draws a pupil's initials in a circle and, once picture bytes arrive and decode, the picture on
 * top of them. The constructor fixes the size and starts watching the media provider; a result
 * that counts updates m_hasBytes and m_picture and asks for a repaint. paintEvent works from that
 * state: m_hasBytes picks the colours, m_picture decides whether an image is drawn.
 */
#include "features/students/presentation/student_avatar.h"

#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "data/media/media_providers.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace quillora::students {

StudentAvatar::StudentAvatar(QString initials, std::optional<media::MediaRef> ref, int radius, QWidget* parent)
    : QWidget(parent)
    , m_initials(std::move(initials))
    , m_radius(radius)
{
    setObjectName(u"studentAvatar"_s);
    setFixedSize(2 * radius, 2 * radius);
    if (!ref)
        return;
    state::watch(
        this, media::mediaBytesProvider(*ref), [this](const state::AsyncValue<std::optional<QByteArray>>& bytes) {
            // A first load changes nothing; a reload that still carries a value goes on with it.
            if (bytes.isLoading() && !bytes.hasValue())
                return;
            const bool has = bytes.hasValue() && bytes.value().has_value();
            m_hasBytes = has;
            // Bytes that do not decode leave a null picture: the initials stay.
            m_picture = has ? QImage::fromData(*bytes.value()) : QImage();
            update();
        });
}

void StudentAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, 2 * m_radius, 2 * m_radius);
    QColor fill = theme::themeColor(m_hasBytes ? theme::ColorRole::surfaceContainerHighest : theme::ColorRole::primary);
    if (!m_hasBytes)
        fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);

    QFont font = painter.font();
    // setPixelSize takes only sizes above zero, hence the floor of 1; a radius of 28 gives 21.
    font.setPixelSize(std::max(1, int(0.75 * m_radius)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(theme::themeColor(m_hasBytes ? theme::ColorRole::onSurfaceVariant : theme::ColorRole::primary));
    painter.drawText(circle, Qt::AlignCenter, m_initials);

    if (m_picture.isNull())
        return;
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    // Cover the circle: scale to the larger ratio and centre.
    const QSizeF scaled = QSizeF(m_picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    // With radius 20, an 80 by 60 picture scales to about 53.3 by 40 and starts at x = -6.7, so
    // the clip trims both sides equally.
    const QRectF target((circle.width() - scaled.width()) / 2, (circle.height() - scaled.height()) / 2, scaled.width(),
        scaled.height());
    painter.drawImage(target, m_picture);
}

} // namespace quillora::students

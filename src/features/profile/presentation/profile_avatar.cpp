/*
 * Paints a round picture, or the initials as long as there is none. setUrl() drops the old picture
 * at once and starts a download; its finished handler stores the decoded image and repaints. A
 * failed download leaves the initials in place.
 */
#include "features/profile/presentation/profile_avatar.h"

#include "core/theme/icon.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace quillora::profile {

ProfileAvatar::ProfileAvatar(QWidget* parent)
    : QWidget(parent)
    , m_network(new QNetworkAccessManager(this))
{
    setObjectName(u"profile_avatar"_s);
    setFixedSize(96, 96);
}

void ProfileAvatar::setInitials(const QString& initials)
{
    m_initials = initials;
    update();
}

void ProfileAvatar::setUrl(const std::optional<QString>& url)
{
    if (url == m_url)
        return;
    m_url = url;
    // abort() emits finished() at once, while m_reply is still the old reply; its error then makes
    // the handler return early.
    if (m_reply)
        m_reply->abort();
    m_picture = {};
    update();
    if (!url)
        return;
    QNetworkReply* reply = m_network->get(QNetworkRequest(QUrl(*url)));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A reply that a later setUrl() has replaced must not overwrite the newer picture.
        if (reply != m_reply || reply->error() != QNetworkReply::NoError)
            return;
        QPixmap picture;
        // Bytes that do not decode leave m_picture null, so paintEvent() goes on drawing the
        // initials.
        if (picture.loadFromData(reply->readAll()))
            m_picture = picture;
        update();
    });
}

void ProfileAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    if (!m_picture.isNull()) {
        painter.drawPixmap(rect(), m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return;
    }
    painter.fillRect(rect(), theme::resolveColor(theme::ColorRole::primaryContainer));
    painter.setPen(theme::resolveColor(theme::ColorRole::onPrimaryContainer));
    QFont font = painter.font();
    // A third of the height: 96 / 3 = 32 pixels.
    font.setPixelSize(height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, m_initials);
}

} // namespace quillora::profile

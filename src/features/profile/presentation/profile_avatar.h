#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillora::profile {

// The round picture of the profile: the image behind a signed address once it has arrived, the initials until
// then and whenever there is none.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(QWidget* parent = nullptr);

    void setInitials(const QString& initials);
    // Fetches the picture at the address (none clears it).
    void setUrl(const std::optional<QString>& url);

    QString initials() const { return m_initials; }
    bool hasPicture() const { return !m_picture.isNull(); }
    std::optional<QString> url() const { return m_url; }

    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    std::optional<QString> m_url;
    QPixmap m_picture;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace quillora::profile

// The library data/video_player: videos played with Qt Multimedia, opened by the application on first use.
#include "core/video_player/video_player.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace quillora::video {
namespace {

// A video surface above a row with a play button and a position slider. The controls only send
// commands to m_player; the icon and the slider follow the player's signals, so they also show
// changes that no click caused. The child objects belong to the view through Qt's parent chain.
class PlayerView final : public QWidget, public VideoPlayerView {
public:
    PlayerView(QWidget* parent, const QUrl& source, VideoPlayerCallbacks callbacks)
        : QWidget(parent)
        , m_callbacks(std::move(callbacks))
        , m_player(new QMediaPlayer(this))
        , m_video(new QVideoWidget(this))
        , m_toggle(new QToolButton(this))
        , m_position(new QSlider(Qt::Horizontal, this))
    {
        setObjectName(QStringLiteral("video-player"));
        // The player does not own its audio output, so the parent given here is what frees it.
        m_player->setAudioOutput(new QAudioOutput(m_player));
        m_player->setVideoOutput(m_video);
        m_player->setLoops(1);
        m_toggle->setObjectName(QStringLiteral("video-toggle"));
        m_toggle->setAutoRaise(true);
        m_position->setObjectName(QStringLiteral("video-position"));
        auto* controls = new QHBoxLayout;
        controls->setContentsMargins(8, 4, 8, 4);
        controls->addWidget(m_toggle);
        controls->addWidget(m_position, 1);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_video, 1);
        column->addLayout(controls);
        showPlaying(false);
        connect(m_toggle, &QToolButton::clicked, this, [this] {
            if (m_player->playbackState() == QMediaPlayer::PlayingState)
                m_player->pause();
            else
                m_player->play();
        });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { showPlaying(state == QMediaPlayer::PlayingState); });
        // The slider counts in milliseconds: a 90-second video gives the range 0 to 90000.
        connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { m_position->setRange(0, int(duration)); });
        // While the user holds the handle, playback must not pull it away.
        connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 at) {
            if (!m_position->isSliderDown())
                m_position->setValue(int(at));
        });
        // sliderMoved comes from dragging and not from setValue, so the position updates above do
        // not come back as seeks.
        connect(m_position, &QSlider::sliderMoved, m_player, [this](int at) { m_player->setPosition(at); });
        // Whichever of these states arrives first settles the outcome; settle() ignores the rest.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                settle(true, {});
            else if (status == QMediaPlayer::InvalidMedia)
                settle(false, m_player->errorString());
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { settle(false, text); });
        // Set last, so that the connections above already exist when loading reports its first
        // status or error.
        m_player->setSource(source);
    }
    // Stops while the children still exist, since a state change sent from here reaches
    // showPlaying() and m_toggle.
    ~PlayerView() override { m_player->stop(); }
    PlayerView(const PlayerView&) = delete;
    PlayerView& operator=(const PlayerView&) = delete;

    QWidget* widget() override { return this; }

    double aspectRatio() const override
    {
        // Without a resolution in the metadata, toSize() gives an invalid size with height -1,
        // which ends as 0. A 1920 by 1080 video gives about 1.78.
        const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
        return size.height() > 0 ? double(size.width()) / size.height() : 0;
    }

private:
    void showPlaying(bool playing)
    {
        m_toggle->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    }

    // Reports the outcome of preparing the video, once: an error during later playback no longer
    // reaches the callbacks.
    void settle(bool ready, const QString& error)
    {
        if (m_settled)
            return;
        // Set before play() and the callbacks, because either may lead to further player signals
        // that enter here again.
        m_settled = true;
        if (ready) {
            m_player->play();
            if (m_callbacks.ready)
                m_callbacks.ready();
        } else if (m_callbacks.failed) {
            m_callbacks.failed(error.isEmpty() ? QStringLiteral("the video cannot be played") : error);
        }
    }

    VideoPlayerCallbacks m_callbacks;
    QMediaPlayer* m_player;
    QVideoWidget* m_video;
    QToolButton* m_toggle;
    QSlider* m_position;
    bool m_settled = false;
};

class Players final : public VideoPlayers {
public:
    VideoPlayerView* createPlayer(QWidget* parent, const QUrl& source, VideoPlayerCallbacks callbacks) const override
    {
        return new PlayerView(parent, source, std::move(callbacks));
    }
};

} // namespace
} // namespace quillora::video

// Matches VideoPlayersEntry.
extern "C" Q_DECL_EXPORT const quillora::video::VideoPlayers* quillora_video_players()
{
    // Built on the first call and shared by later ones; Players has no state of its own.
    static const quillora::video::Players players;
    return &players;
}

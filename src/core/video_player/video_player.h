#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace quillora::video {

// A video playing from an address, with its playback controls, in a widget that the caller places.
class VideoPlayerView {
public:
    virtual ~VideoPlayerView() = default;
    // The widget itself, owned by the parent it was made with; deleting it stops and releases the player.
    virtual QWidget* widget() = 0;
    // Width over height as the video reports it; 0 until it is known.
    [[nodiscard]] virtual double aspectRatio() const = 0;
};

// Called once: when the video is ready to play (it then starts by itself and does not loop), or with the
// player's error text when it cannot be prepared. Never called after the view is gone.
struct VideoPlayerCallbacks {
    std::function<void()> ready;
    std::function<void(const QString&)> failed;
};

// Playing videos with Qt Multimedia. It lives in the library data/video_player, opened on first use, so that
// Qt Multimedia and its media back-end are not loaded with the application.
class VideoPlayers {
public:
    virtual ~VideoPlayers() = default;
    // A new player of `source`, a child of `parent`, preparing the video at once.
    [[nodiscard]] virtual VideoPlayerView* createPlayer(
        QWidget* parent, const QUrl& source, VideoPlayerCallbacks callbacks) const = 0;
};

// The library's entry function: its one VideoPlayers, alive as long as the process.
inline constexpr char videoPlayersEntry[] = "quillora_video_players";
using VideoPlayersEntry = const VideoPlayers* (*)();

// Opens the library on the first call (data/ beside the executable); throws std::runtime_error when it cannot be
// opened.
const VideoPlayers& videoPlayers();

} // namespace quillora::video

/*
 * Opens the video library on demand and passes on the VideoPlayers object that its entry function
 * returns. QLibrary adds the platform's file ending to the path.
 */
#include "core/video_player/video_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::video {
namespace {

const VideoPlayers& openVideoLibrary()
{
    // Kept open: the players it made live until their windows close.
    static QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(u"data/video_player"_s));
    if (!library.load())
        throw std::runtime_error("The video player cannot be loaded: " + library.errorString().toStdString());
    const auto entry = reinterpret_cast<VideoPlayersEntry>(library.resolve(videoPlayersEntry));
    if (!entry)
        throw std::runtime_error("The video player cannot be loaded: " + library.errorString().toStdString());
    return *entry();
}

} // namespace

const VideoPlayers& videoPlayers()
{
    // The static keeps the result of the first success. When openVideoLibrary() throws, it stays
    // uninitialised and the next call tries again.
    static const VideoPlayers& players = openVideoLibrary();
    return players;
}

} // namespace quillora::video

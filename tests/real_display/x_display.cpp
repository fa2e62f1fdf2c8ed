/*
 * Starts a private X server and drives it with command-line tools that run as short-lived
 * processes. The constructor learns the display number from the server and keeps it in m_name; run
 * puts that name into DISPLAY for the tool it starts, so check isRunning before calling anything
 * else. Pictures, window ids and places are read back from the tools, while clicks, keys and moves
 * return once the tool has ended, not once the program under test has reacted. A failed query
 * reads as a null picture, an empty list, 0 or an empty rectangle.
 */
#include "x_display.h"

#include "programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace quillora::testing {

// Failure is not thrown: if Xvfb can't start, exits early or gives no number within 60 seconds,
// m_name stays empty and isRunning answers false.
XDisplay::XDisplay(int width, int height)
{
    // The server picks a free display itself and writes its number once it takes connections, so that neither
    // another server starting at the same time nor a slow start on a busy machine leaves the program without one.
    m_server = std::make_unique<QProcess>();
    // Standard output is parsed whole below, so it must carry nothing but the display number;
    // messages on standard error are discarded.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    endWithTheTest(*m_server);
    m_server->start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server->waitForStarted(5000))
        return;
    const QDeadlineTimer deadline(60000);
    QByteArray said;
    // Output may arrive in pieces, so only the newline tells that the number is complete: "9"
    // could still become "93". The short waits let the loop notice a server that has died instead
    // of sitting out the deadline.
    while (!deadline.hasExpired() && !said.contains('\n') && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        said += m_server->readAllStandardOutput();
    }
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (ok)
        m_name = QStringLiteral(":%1").arg(number);
}

XDisplay::~XDisplay()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(3000))
            m_server->kill();
        m_server->waitForFinished(3000);
    }
}

bool XDisplay::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running && !m_name.isEmpty();
}

// Blocks the calling thread until the tool ends. A tool that can't start or overruns 15 seconds
// gives an empty array; the exit code is not looked at, so one that fails sooner returns whatever
// it printed.
QByteArray XDisplay::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    process.setProcessEnvironment(environment);
    endWithTheTest(process);
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.readAllStandardOutput();
}

QImage XDisplay::screenshot() const
{
    // xwd reads the screen itself; ImageMagick turns its dump into a picture Qt reads. Through files, so
    // that no pipe fills up while the other side waits.
    QImage screen = picture({QStringLiteral("-root")});
    if (screen.isNull())
        return screen;
    // Without a compositing window manager the screen's own picture holds only the first of a program's windows:
    // its later ones (a dialog over the window, a menu) read black there, though each holds what it drew. Each
    // is laid over the screen where it stands, bottom first, as a compositor would show them.
    const QByteArray tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // Captures the id, the size and the last pair of offsets, which count from the root; the pair
    // joined to the size counts from the parent. A line ending in "400x300+0+0  +10+20" gives a
    // 400 by 300 rectangle at 10, 20.
    static const QRegularExpression child(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+"
                                                         "\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    QList<std::pair<QString, QRect>> windows;
    for (const QByteArray& line : tree.split('\n')) {
        const QRegularExpressionMatch found = child.match(QString::fromUtf8(line));
        if (!found.hasMatch())
            continue;
        const QRect place(
            found.captured(4).toInt(), found.captured(5).toInt(), found.captured(2).toInt(), found.captured(3).toInt());
        // xwininfo lists the topmost window first, so prepending puts the bottom one at index 0.
        // Windows under 16 pixels on either side, or wholly off the screen, are left out.
        if (place.width() >= 16 && place.height() >= 16 && place.intersects(screen.rect()))
            windows.prepend({found.captured(1), place});
    }
    if (windows.size() < 2)
        return screen;
    QPainter painter(&screen);
    // The bottom one is the program's window, which the screen's picture holds.
    for (qsizetype at = 1; at < windows.size(); ++at) {
        const QImage drawn = picture({QStringLiteral("-id"), windows[at].first});
        // A window that is unmapped or has closed since the listing gives a null picture, and one
        // resized meanwhile a picture of another size; both fail this check and are skipped.
        if (drawn.size() == windows[at].second.size())
            painter.drawImage(windows[at].second.topLeft(), drawn);
    }
    return screen;
}

QImage XDisplay::picture(const QStringList& which) const
{
    const QTemporaryDir folder;
    const QString dump = folder.filePath(QStringLiteral("screen.xwd"));
    const QString png = folder.filePath(QStringLiteral("screen.png"));
    run(QStringLiteral("xwd"), which + QStringList {QStringLiteral("-silent"), QStringLiteral("-out"), dump});
    if (!QFile::exists(dump) || QFileInfo(dump).size() == 0)
        return {};
    run(QStringLiteral("convert"), {dump, png});
    return QImage(png);
}

QList<qulonglong> XDisplay::shownWindows(const QString& title) const
{
    // Escaping makes a title such as "Save (1)" match literally, and the anchors keep it from
    // matching "Save (1) copy".
    const QByteArray found = run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            title.isEmpty() ? QString() : QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    QList<qulonglong> windows;
    for (const QByteArray& line : found.split('\n')) {
        if (const qulonglong window = line.trimmed().toULongLong())
            windows << window;
    }
    return windows;
}

qulonglong XDisplay::findWindow(const QString& title) const
{
    qulonglong best = 0;
    qint64 bestArea = 0;
    for (const qulonglong window : shownWindows(title)) {
        const QRect rect = windowRect(window);
        // The strict comparison keeps the first of equally large windows and passes over one whose
        // rectangle couldn't be read, as its area is 0. Of 1x1 and 800x600, the second wins with
        // 480000.
        if (qint64(rect.width()) * rect.height() > bestArea) {
            bestArea = qint64(rect.width()) * rect.height();
            best = window;
        }
    }
    return best;
}

qulonglong XDisplay::focusedWindow() const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")})
        .trimmed()
        .toULongLong();
}

QRect XDisplay::windowRect(qulonglong window) const
{
    const QByteArray shell = run(QStringLiteral("xdotool"),
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    // Moving an edge keeps the size and setting a size keeps the top left corner, so the lines may
    // come in any order: X=10 and WIDTH=400 give a right edge of 409 either way. Other keys are
    // ignored.
    QRect rect;
    for (const QByteArray& line : shell.split('\n')) {
        const QList<QByteArray> pair = line.trimmed().split('=');
        if (pair.size() != 2)
            continue;
        const int value = pair[1].toInt();
        if (pair[0] == "X")
            rect.moveLeft(value);
        else if (pair[0] == "Y")
            rect.moveTop(value);
        else if (pair[0] == "WIDTH")
            rect.setWidth(value);
        else if (pair[0] == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

// xdotool doesn't wait for the new size to take effect, so poll windowRect before relying on it.
void XDisplay::resizeWindow(qulonglong window, int width, int height) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowsize"), QString::number(window), QString::number(width), QString::number(height)});
}

void XDisplay::moveWindow(qulonglong window, QPoint to) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QString::number(window), QString::number(to.x()), QString::number(to.y())});
}

void XDisplay::click(QPoint onScreen) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()),
            QStringLiteral("click"), QStringLiteral("1")});
}

void XDisplay::wheelDown(QPoint onScreen) const
{
    // X reports wheel notches as clicks of button 5 (down) and button 4 (up).
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()),
            QStringLiteral("click"), QStringLiteral("5")});
}

void XDisplay::wheelUp(QPoint onScreen) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()),
            QStringLiteral("click"), QStringLiteral("4")});
}

void XDisplay::type(const QString& text) const
{
    // At 15 ms a character, about 1000 characters use up run's 15 seconds, after which xdotool is
    // killed mid-text.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

void XDisplay::press(QPoint onScreen) const
{
    // The button stays down after xdotool exits because the X server holds its state; without a
    // later release, further moves go on dragging.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()),
            QStringLiteral("mousedown"), QStringLiteral("1")});
}

void XDisplay::moveTo(QPoint onScreen) const
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y())});
}

void XDisplay::release() const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void XDisplay::key(const QString& keys) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

void XDisplay::requestClose(qulonglong window) const
{
    // xdotool only destroys windows; the close request is the ICCCM client message, sent through Xlib.
    static const QString script = QStringLiteral(R"(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", Message), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.message.type = 33
event.message.display = display
event.message.window = window
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
)");
    // The script opens the display named in DISPLAY, which run sets. Its declared pointer types
    // matter: ctypes assumes int results and would cut a 64-bit Display pointer. The padding gives
    // the event the full size Xlib reads.
    run(QStringLiteral("python3"), {QStringLiteral("-c"), script, QString::number(window)});
}

} // namespace quillora::testing

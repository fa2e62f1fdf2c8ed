#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillora::testing {

// An X server of its own (Xvfb) and the X tools a person's hands and eyes stand for: xdotool types and
// clicks, xwd takes the picture of the whole screen.
class XDisplay {
public:
    XDisplay(int width, int height);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isRunning() const;
    // ":93" and the like.
    QString name() const { return m_name; }

    // The screen as a person sees it: what the X server holds, with the windows over the first one drawn in.
    QImage screenshot() const;

    // The ids of the mapped windows whose title is exactly `title`; of all of them (menus, which have none, among
    // them) for an empty one.
    QList<qulonglong> shownWindows(const QString& title = {}) const;
    // The id of the largest of them, or 0.
    qulonglong findWindow(const QString& title) const;
    // The window the keys go to, or 0.
    qulonglong focusedWindow() const;
    // Where that window's contents are on the screen.
    QRect windowRect(qulonglong window) const;
    void resizeWindow(qulonglong window, int width, int height) const;
    void moveWindow(qulonglong window, QPoint to) const;

    void click(QPoint onScreen) const;
    // One notch of the mouse wheel towards the end of what is under `onScreen`.
    void wheelDown(QPoint onScreen) const;
    // One notch towards the start.
    void wheelUp(QPoint onScreen) const;
    // A drag by hand: the left button pressed at `onScreen` and held, the pointer moved with it held, and the
    // button let go where the pointer is.
    void press(QPoint onScreen) const;
    void moveTo(QPoint onScreen) const;
    void release() const;
    void type(const QString& text) const;
    // Keys by their X names: "Return", "Tab", "ctrl+a".
    void key(const QString& keys) const;
    // Asks `window` to close, as a window manager's close button does (WM_DELETE_WINDOW): the program may refuse.
    void requestClose(qulonglong window) const;

private:
    // xwd's picture of the root window or of one window ({"-id", id}); null when it gives none.
    QImage picture(const QStringList& which) const;
    // Runs an X tool on this display and gives its standard output.
    QByteArray run(const QString& program, const QStringList& arguments) const;

    QString m_name;
    std::unique_ptr<QProcess> m_server;
};

} // namespace quillora::testing

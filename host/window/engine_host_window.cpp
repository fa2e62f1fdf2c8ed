#include "engine_host_window.h"

#include "platform/system_theme.h"
#include "plugins/native_plugins.h"
#include "window_geometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace quillora::host {

EngineHostWindow::EngineHostWindow(engine::EngineProject project)
    : m_project(std::move(project))
{
    setAttribute(Qt::WA_DontShowOnScreen, false);
}

EngineHostWindow::~EngineHostWindow()
{
    beforeDestroy();
}

bool EngineHostWindow::open(const QString& title, QPoint origin, QSize size)
{
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect physical = scaledWindowRect(origin, size, engine::Engine::monitorDpi(screen));
    // Qt positions in device-independent pixels: divide by its own scale so the physical rectangle is exact.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QRect logical(qRound(physical.x() / ratio), qRound(physical.y() / ratio), qRound(physical.width() / ratio),
        qRound(physical.height() / ratio));
    return openAt(title, logical);
}

bool EngineHostWindow::openAt(const QString& title, const QRect& place)
{
    beforeDestroy();
    setWindowTitle(title);
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // On a screen too small for it, the window shrinks or moves so that none of it is cut off.
    setGeometry(fitWindowRect(place, screen ? screen->availableGeometry() : QRect()));
    applySystemTheme(this);
    return afterCreate();
}

bool EngineHostWindow::afterCreate()
{
    m_viewController = engine::ViewController::create(size(), engine::Engine::create(m_project));
    engine::Engine* engine = m_viewController->engine();
    if (!engine || !m_viewController->view())
        return false;

    m_content = m_viewController->view();
    m_content->setParent(this);
    m_content->setGeometry(rect());
    registerNativePlugins(*engine);

    engine->setNextFrameCallback([this] { showOnFirstFrame(); });
    m_viewController->forceRedraw();
    m_content->setFocus();
    return true;
}

void EngineHostWindow::showOnFirstFrame()
{
    if (m_timesShown > 0)
        return;
    ++m_timesShown;
    showNormal();
    // Keyboard input goes to the new window at once, also where no window manager hands it the focus.
    raise();
    activateWindow();
    // Start-up measurements: the first frame painted into the shown window is told on stderr, and the program
    // ends there.
    if (qEnvironmentVariableIsSet("QUILLORA_EXIT_AFTER_FIRST_FRAME"))
        qApp->installEventFilter(this);
}

bool EngineHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The paint pass that draws the window ends before the next queued call: the frame is on screen then.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget && widget->window() == this) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            QElapsedTimer now;
            now.start();
            const qint64 since = now.msecsSinceReference() - qApp->property("quillora.startedAtMs").toLongLong();
            std::fprintf(stderr, "quillora: first frame, %lld ms after QApplication, %dx%d\n",
                static_cast<long long>(since), width(), height());
            std::fflush(stderr);
            QCoreApplication::quit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void EngineHostWindow::beforeDestroy()
{
    m_content = nullptr;
    auto controller = std::move(m_viewController);
    controller.reset();
}

void EngineHostWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    beforeDestroy();
    if (m_quitWhenClosed)
        QCoreApplication::quit();
}

void EngineHostWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void EngineHostWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_viewController && m_viewController->engine())
        m_viewController->engine()->reloadSystemFonts();
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange)
        applySystemTheme(this);
}

} // namespace quillora::host

// The reference of the start-up benchmark: a bare Qt window of the host's size (given by the benchmark) that reports
// its first frame painted on stderr and ends there.
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        // Told once the paint pass has ended, as the host tells its own.
        QTimer::singleShot(0, this, [] {
            QElapsedTimer now;
            now.start();
            const qint64 since = now.msecsSinceReference() - qApp->property("bare.startedAtMs").toLongLong();
            std::fprintf(
                stderr, "bare window: first frame, %lld ms after QApplication\n", static_cast<long long>(since));
            std::fflush(stderr);
            QCoreApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QElapsedTimer started;
    started.start();
    application.setProperty("bare.startedAtMs", started.msecsSinceReference());
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Quillora"));
    // The host's size when given ("--size WxH"), else the host's usual one.
    QSize size(1280, 720);
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < arguments.size()) {
        const QStringList parts = arguments.at(at + 1).split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
    }
    window.resize(size);
    window.show();
    return QApplication::exec();
}

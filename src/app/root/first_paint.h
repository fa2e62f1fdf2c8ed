#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>

class QWidget;

namespace quillora::app {

// Tells when the window of a view has been painted once (the paint pass ended), or when `atMost` has passed
// without a paint (a window that is never shown).
class FirstPaintWatch : public QObject {
    Q_OBJECT

public:
    FirstPaintWatch(QWidget* view, std::chrono::milliseconds atMost);

    bool isDone() const { return m_done; }

Q_SIGNALS:
    void done();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    QPointer<QWidget> m_view;
    QTimer m_fallback;
    bool m_done = false;
};

// Resumes once the window of `view` has been painted, or after `atMost`.
QCoro::Task<> firstPaintOf(QWidget* view, std::chrono::milliseconds atMost);

} // namespace quillora::app

#pragma once

#include "core/async/clock.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;

namespace quillora::widgets {

// A short message along the bottom of a screen that goes by itself (on the process clock).
class SnackBar : public QWidget {
    Q_OBJECT
public:
    explicit SnackBar(QWidget* screen);

    void showMessage(const QString& text, std::chrono::milliseconds duration);
    QString text() const;
    bool isShowing() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QLabel* m_label;
    std::unique_ptr<async::Timer> m_timer;
};

// Shows `text` for four seconds at the bottom of the window of `context`, in place of the message shown there.
void showTransientMessage(QWidget* context, const QString& text);
// The same for `duration`.
void showTransientMessage(QWidget* context, const QString& text, std::chrono::milliseconds duration);

// The text of the message now shown at the bottom of the window of `context`, or empty.
QString transientMessageIn(const QWidget* context);

} // namespace quillora::widgets

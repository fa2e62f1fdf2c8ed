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

    void showMessage(const QString& text, std::chrono::milliseconds duration, bool error = false);
    QString text() const;
    // Whether the message shown is an error (on the error colour).
    bool isError() const { return m_error; }
    bool isShowing() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QLabel* m_label;
    std::unique_ptr<async::Timer> m_timer;
    bool m_error = false;
};

// Shows `text` for four seconds at the bottom of the window of `context`, in place of the message shown there.
void showTransientMessage(QWidget* context, const QString& text);
// The same for `duration`.
void showTransientMessage(QWidget* context, const QString& text, std::chrono::milliseconds duration);

// The same on the error colour, for a request that failed.
void showErrorMessage(QWidget* context, const QString& text);
// Whether the message now shown at the bottom of the window of `context` is an error.
bool transientMessageIsError(const QWidget* context);

// The text of the message now shown at the bottom of the window of `context`, or empty.
QString transientMessageIn(const QWidget* context);

} // namespace quillora::widgets

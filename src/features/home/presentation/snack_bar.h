#pragma once

#include "core/async/clock.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;

namespace quillora::home {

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

} // namespace quillora::home

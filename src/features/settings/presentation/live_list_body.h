#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace quillora::settings {

// The body of a card over a live list: a thin progress bar while it loads, the error's text when it failed, else
// the content the card builds.
class LiveListBody : public QWidget {
    Q_OBJECT
public:
    explicit LiveListBody(QWidget* parent = nullptr);

    void showLoading();
    void showError(const QString& text);
    // Replaces what is shown by `content` (owned from now on).
    void showContent(QWidget* content);
    QWidget* content() const { return m_content; }

private:
    QVBoxLayout* m_column;
    QProgressBar* m_progress;
    QLabel* m_error;
    QWidget* m_content = nullptr;
};

} // namespace quillora::settings

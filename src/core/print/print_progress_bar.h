#pragma once

#include <QFrame>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace quillora::print {

class PrintJob;

// The band along the bottom of the window while a document is made and sent: "Preparing the document…" with
// the pages made so far, then "Sending the document…", and Cancel, which cancels the job and calls `onCancel`.
// The window goes on answering meanwhile: the band takes no other input.
class PrintProgressBar : public QFrame {
    Q_OBJECT
public:
    PrintProgressBar(std::shared_ptr<PrintJob> job, QWidget* window);

    // The document is made: from now on the band says it is being sent.
    void setSending();
    // Called once when Cancel is clicked, after the job is cancelled.
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    [[nodiscard]] QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();

    std::shared_ptr<PrintJob> m_job;
    std::function<void()> m_onCancel;
    QLabel* m_label;
    QProgressBar* m_bar;
    QTimer* m_poll;
    bool m_sending = false;
};

} // namespace quillora::print

/*
 * Lays a frame over the bottom of a window and shows in it how far a print job has come. A timer
 * polls the job and `refresh` turns its page counts into a text and a bar, while `setSending`
 * switches both to a state that no longer looks at the counts. The frame sets its own geometry, so
 * an event filter on the window calls `place` again after each resize. The job is shared, so it
 * lives at least as long as the frame that polls it.
 */
#include "core/print/print_progress_bar.h"

#include "core/print/print_job.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::print {

PrintProgressBar::PrintProgressBar(std::shared_ptr<PrintJob> job, QWidget* window)
    : QFrame(window)
    , m_job(std::move(job))
    , m_label(widgets::makeLabel({}, theme::TextStyle::bodyMedium, this))
    , m_bar(new QProgressBar(this))
    , m_poll(new QTimer(this))
{
    setObjectName(u"printProgress"_s);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    m_label->setObjectName(u"printProgressText"_s);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(120);
    QPushButton* cancel = widgets::makeButton(widgets::uiTexts().commonCancel(), widgets::ButtonVariant::text, this);
    cancel->setObjectName(u"printProgressCancel"_s);
    row->addWidget(m_label, 1);
    row->addWidget(m_bar);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this, cancel] {
        cancel->setEnabled(false);
        m_job->cancel();
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_poll, &QTimer::timeout, this, &PrintProgressBar::refresh);
    m_poll->start(100);
    window->installEventFilter(this);
    refresh();
    place();
    show();
    raise();
}

void PrintProgressBar::setSending()
{
    m_sending = true;
    refresh();
}

QString PrintProgressBar::text() const
{
    return m_label->text();
}

void PrintProgressBar::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const int total = m_job->pageCount();
    if (m_sending) {
        m_label->setText(texts.printProgressSending());
        // A range of 0 to 0 turns QProgressBar into a busy indicator, as there is no count to
        // show.
        m_bar->setRange(0, 0);
    } else if (total > 0) {
        m_label->setText(texts.printProgressPages(m_job->pagesDone(), total));
        m_bar->setRange(0, total);
        m_bar->setValue(m_job->pagesDone());
    } else {
        m_label->setText(texts.printProgressPreparing());
        m_bar->setRange(0, 0);
    }
}

void PrintProgressBar::place()
{
    const QWidget* window = parentWidget();
    // At least 360 wide, but leaving 16 pixels on each side of a narrow window: with a size hint
    // of 300, a window of 1000 gives 360 at x 320, and one of 300 gives 268 at x 16.
    const int width = qMin(window->width() - 32, qMax(360, sizeHint().width()));
    const int height = sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 16, width, height);
}

bool PrintProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The base result is passed on, so the window still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

} // namespace quillora::print

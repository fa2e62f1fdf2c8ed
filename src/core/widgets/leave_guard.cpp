/*
 * Holds back leaving a page or closing a window until the guards of pages with unsaved work agree.
 * Guards are found among the descendants of a root widget and asked one after another in a
 * coroutine, whose answer decides whether a callback runs or a window closes. For windows,
 * CloseWatch filters the close event, asks through mayLeave and then closes the window again
 * itself. Roots, guards and the watch are held through QPointer, because widgets can be deleted
 * while a question is open.
 */
#include "core/widgets/leave_guard.h"

#include "core/async/run.h"

#include <QCloseEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

namespace {

QList<QPointer<LeaveGuard>> guardsHoldingWork(const QWidget* root)
{
    QList<QPointer<LeaveGuard>> holding;
    if (!root)
        return holding;
    for (LeaveGuard* guard : root->findChildren<LeaveGuard*>())
        if (guard->holdsWork())
            holding.append(guard);
    return holding;
}

// Holds the close of the window that shows `root` while a page under it holds work, asks the pages, and closes
// the window again once they agreed. It follows `root` into whichever window holds it when it shows.
class CloseWatch final : public QObject {
public:
    explicit CloseWatch(QWidget* root)
        : QObject(root)
        , m_root(root)
    {
        root->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A page may be built before it is placed in its final window, so the window is looked up
        // again on these events.
        if (watched == m_root && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
            follow();
        if (watched != m_window || event->type() != QEvent::Close)
            return false;
        // One agreement covers one close: the flag is cleared here, so a window that is shown
        // again asks again.
        if (m_agreed || !holdsUnsavedWork(m_root)) {
            m_agreed = false;
            return false;
        }
        // Ignoring the event keeps the window open; returning true keeps it from the window's own
        // handler. A further close during a question is held without asking twice.
        event->ignore();
        if (!m_asking)
            askThenClose();
        return true;
    }

private:
    void follow()
    {
        QWidget* window = m_root->window();
        if (window == m_window)
            return;
        // When root is its own window its filter stays, since follow() depends on the Show and
        // ParentChange events it delivers.
        if (m_window && m_window != m_root)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window != m_root)
            m_window->installEventFilter(this);
    }

    void askThenClose()
    {
        m_asking = true;
        async::run(
            [self = QPointer<CloseWatch>(this)]() -> QCoro::Task<> {
                auto asking = mayLeave(self->m_root);
                const bool agreed = co_await asking;
                if (!self)
                    co_return;
                self->m_asking = false;
                if (!agreed || !self->m_window)
                    co_return;
                // Set before close(), which sends the close event at once and so runs eventFilter
                // inside this call.
                self->m_agreed = true;
                self->m_window->close();
            },
            u"closing the window"_s);
    }

    QPointer<QWidget> m_root;
    QPointer<QWidget> m_window;
    bool m_asking = false;
    bool m_agreed = false;
};

} // namespace

LeaveGuard::LeaveGuard(QWidget* page, std::function<bool()> holdsWork, std::function<QCoro::Task<bool>()> ask)
    : QObject(page)
    , m_holdsWork(std::move(holdsWork))
    , m_ask(std::move(ask))
{
    setObjectName(u"leaveGuard"_s);
}

bool LeaveGuard::holdsWork() const
{
    return m_holdsWork && m_holdsWork();
}

QCoro::Task<bool> LeaveGuard::ask() const
{
    if (!m_ask)
        co_return true;
    auto asking = m_ask();
    co_return co_await asking;
}

bool holdsUnsavedWork(const QWidget* root)
{
    return !guardsHoldingWork(root).isEmpty();
}

QCoro::Task<bool> mayLeave(QPointer<QWidget> root)
{
    // The list is fixed before the first question; a guard made while one is open is not asked.
    for (const QPointer<LeaveGuard>& guard : guardsHoldingWork(root)) {
        // A page that went while an earlier one asked has nothing left to lose.
        if (!guard || !guard->holdsWork())
            continue;
        auto asking = guard->ask();
        const bool agreed = co_await asking;
        // A root that went during the question counts as a refusal, so the caller does not act for
        // it.
        if (!agreed || !root)
            co_return false;
    }
    co_return true;
}

void leaveWhenAgreed(QWidget* root, std::function<void()> leave)
{
    if (!holdsUnsavedWork(root)) {
        leave();
        return;
    }
    async::run(
        [root = QPointer<QWidget>(root), leave = std::move(leave)]() -> QCoro::Task<> {
            auto asking = mayLeave(root);
            const bool agreed = co_await asking;
            if (agreed && root)
                leave();
        },
        u"leaving a page"_s);
}

void askBeforeClosing(QWidget* root)
{
    new CloseWatch(root);
}

} // namespace quillora::widgets

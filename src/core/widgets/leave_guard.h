#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace quillora::widgets {

// What a page holding work that leaving would lose (unsaved edits) answers before it is left by any way out
// but its own: another section, another school, the window closing. It lives as a child of the page, so the
// owners of those ways out find it among their descendants.
class LeaveGuard final : public QObject {
    Q_OBJECT
public:
    // `holdsWork` tells whether leaving now would lose something; `ask` asks the person and answers whether the
    // page may go.
    LeaveGuard(QWidget* page, std::function<bool()> holdsWork, std::function<QCoro::Task<bool>()> ask);

    [[nodiscard]] bool holdsWork() const;
    [[nodiscard]] QCoro::Task<bool> ask() const;

private:
    std::function<bool()> m_holdsWork;
    std::function<QCoro::Task<bool>()> m_ask;
};

// Whether a page under `root` (or root itself) holds work that leaving would lose.
[[nodiscard]] bool holdsUnsavedWork(const QWidget* root);
// Asks every page under `root` that holds work, in turn, and answers whether all of them may go; it stops at the
// first that is to stay. Without such a page it answers yes at once.
[[nodiscard]] QCoro::Task<bool> mayLeave(QPointer<QWidget> root);
// Runs `leave` now when nothing under `root` holds work, otherwise once every page holding work agreed (and not
// at all when one is to stay or `root` went meanwhile).
void leaveWhenAgreed(QWidget* root, std::function<void()> leave);
// Makes the window that holds `root` ask the pages under `root` before it closes: a close is held while a page
// holds work, and made again once all of them agreed.
void askBeforeClosing(QWidget* root);

} // namespace quillora::widgets

#include "core/router/router_view.h"

#include "core/router/router.h"

#include <QStackedLayout>

#include <algorithm>

namespace quillora::router {

RouterView::RouterView(Router& router, QWidget* parent)
    : QWidget(parent)
    , m_router(&router)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&router, &Router::stackChanged, this, &RouterView::sync);
    sync();
}

QWidget* RouterView::currentPage() const
{
    return m_shown;
}

void RouterView::sync()
{
    // A page built here may navigate at once; the stack is then looked at again once this pass ends.
    if (m_syncing) {
        m_again = true;
        return;
    }
    m_syncing = true;
    do {
        m_again = false;
        syncOnce();
    } while (m_again);
    m_syncing = false;
}

void RouterView::syncOnce()
{
    if (!m_router)
        return;
    const QList<RouteEntry>& stack = m_router->stack();
    const auto inStack = [&](quint64 key) {
        return std::any_of(stack.begin(), stack.end(), [key](const RouteEntry& e) { return e.key == key; });
    };
    // Deleted later: the page may be the sender of the signal that navigated away from it.
    std::erase_if(m_pages, [&](const Page& page) {
        if (page.widget && inStack(page.key))
            return false;
        if (page.widget) {
            m_layout->removeWidget(page.widget);
            page.widget->hide();
            page.widget->deleteLater();
        }
        return true;
    });

    const RouteEntry top = stack.constLast();
    auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const Page& p) { return p.key == top.key; });
    QWidget* page = found != m_pages.end() ? found->widget.data() : nullptr;
    if (!page) {
        page = m_router->buildPage(top.state).release();
        m_layout->addWidget(page);
        m_pages.push_back({top.key, page});
        if (m_again)
            return; // the page navigated while it was built
    }
    m_layout->setCurrentWidget(page);
    if (m_shown != page) {
        m_shown = page;
        Q_EMIT currentPageChanged(page);
    }
}

} // namespace quillora::router

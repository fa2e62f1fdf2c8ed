#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedLayout;

namespace quillora::router {

class Router;

// Shows the page of the router's current location. Pages of the locations below the top stay alive, so
// going back shows them as they were left; a page whose location leaves the stack is deleted.
class RouterView : public QWidget {
    Q_OBJECT

public:
    explicit RouterView(Router& router, QWidget* parent = nullptr);

    QWidget* currentPage() const;

Q_SIGNALS:
    void currentPageChanged(QWidget* page);

private:
    void sync();
    void syncOnce();

    struct Page {
        quint64 key;
        QPointer<QWidget> widget;
    };

    QPointer<Router> m_router;
    QStackedLayout* m_layout;
    QPointer<QWidget> m_shown;
    std::vector<Page> m_pages;
    bool m_syncing = false;
    bool m_again = false;
};

} // namespace quillora::router

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quillora::home {

// The shell's strips (the connection, the queued writes, the update) above a page. The page moves with them only
// while the pointer is not over it: a strip that comes while the pointer is over the page lies over the page's top
// edge, and the room of a strip that goes stays empty, until the pointer leaves the page. A click aimed at a row of
// the page thus lands on that row.
class BannerDeck final : public QWidget {
    Q_OBJECT
public:
    BannerDeck(const QList<QWidget*>& banners, QWidget* page, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int stripsHeight() const;
    // The strips take their height at once; the page moves under them when `pageMayMove`, else they lie over its
    // top edge (or leave their room empty) until it may.
    void place(bool pageMayMove);

    QWidget* m_strips;
    QWidget* m_room;
    QPointer<QWidget> m_page;
};

} // namespace quillora::home

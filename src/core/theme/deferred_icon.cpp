/*
 * Wraps a function that makes an icon in an icon engine, so that the function runs on first use.
 * Each engine call goes through one accessor that creates the real icon if needed and forwards to
 * it.
 */
#include "core/theme/deferred_icon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace quillora::theme {
namespace {

class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::shared_ptr<std::function<QIcon()>> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Asking for the name also creates the real icon.
    QString iconName() override { return icon().name(); }
    // The copy shares the function but has its own m_icon: a clone taken before first use makes
    // its icon itself, one taken later starts with the icon already made.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (!m_icon)
            m_icon = (*m_make)();
        // The reference points into this engine and is valid only as long as it lives.
        return *m_icon;
    }

    std::shared_ptr<std::function<QIcon()>> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::make_shared<std::function<QIcon()>>(std::move(make))));
}

} // namespace quillora::theme

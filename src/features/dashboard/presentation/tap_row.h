#pragma once

#include <QFrame>

#include <functional>

namespace quillora::dashboard {

// A card that is one tappable row: an icon on a tinted square, a title above a muted line, and a chevron.
class TapRow : public QFrame {
    Q_OBJECT
public:
    TapRow(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
        QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace quillora::dashboard

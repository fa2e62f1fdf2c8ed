#pragma once

#include <QWidget>

class QLabel;

namespace quillora::home {

class AppBottomNav;

// The frame of an operator on a phone-shaped window: an app bar with the open section's title, the content,
// and the bottom bar of the role's tabs.
class OperatorFrame : public QWidget {
    Q_OBJECT
public:
    // `content` is the banners and the page column; the frame takes it as a child.
    explicit OperatorFrame(QWidget* content, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QLabel* title() const { return m_title; }
    AppBottomNav* bottomNav() const { return m_bottom; }

private:
    QLabel* m_title;
    AppBottomNav* m_bottom;
};

} // namespace quillora::home

#pragma once

#include <QFrame>

class QVBoxLayout;

namespace quillora::dashboard {

// A dashboard card: a heading row (the icon in the primary colour, then the title) above the body. Its inner
// margin is 24 on windows at least 600 wide, else 16.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    SectionCard(const QString& title, const QString& icon, QWidget* parent = nullptr);
    // Where the body goes.
    QVBoxLayout* body() const { return m_body; }

    // Whether the window the widget lies in is narrower than 600.
    static bool narrow(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_column;
    QVBoxLayout* m_body;
};

} // namespace quillora::dashboard

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillora::widgets {

// The page for an address no route knows: "That page does not exist", the requested address as
// selectable monospace text, and a button that leads home.
class RouteNotFoundScreen : public QWidget {
    Q_OBJECT
public:
    RouteNotFoundScreen(std::function<void()> goHome, QString location, QWidget* parent = nullptr);

    QString location() const { return m_location; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_location;
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_home;
};

} // namespace quillora::widgets

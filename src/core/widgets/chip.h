#pragma once

#include <QFrame>

#include <functional>

class QToolButton;

namespace quillora::widgets {

class OneLineLabel;

// A small rounded control: an optional icon, a label, and, for an input chip, a delete mark. A tap on the
// chip runs its action; the delete mark runs its own.
class Chip : public QFrame {
    Q_OBJECT
public:
    struct Fields {
        QString label;
        QString icon; // empty: none
        std::function<void()> onTap;
        std::function<void()> onDelete; // empty: no delete mark
    };

    explicit Chip(Fields fields, QWidget* parent = nullptr);

    QString label() const;
    QToolButton* deleteButton() const { return m_delete; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    OneLineLabel* m_label;
    QToolButton* m_delete = nullptr;
    std::function<void()> m_onTap;
};

} // namespace quillora::widgets

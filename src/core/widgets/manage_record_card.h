#pragma once

#include <QFrame>

#include <functional>

namespace quillora::widgets {

// One action of a record's management card: the button, the sentence that says what it does, and whether
// it destroys something (drawn in the error colour).
struct ManageRecordAction {
    QString label;
    QString description;
    std::function<void()> onPressed;
    QString icon;
    bool destructive = false;
};

// The "Manage record" card that ends a detail page: each action's description beside its button where
// there is room (a window at least 600 wide and a row at least 520 wide), else above a full-width button.
class ManageRecordCard : public QFrame {
    Q_OBJECT
public:
    explicit ManageRecordCard(QList<ManageRecordAction> actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillora::widgets

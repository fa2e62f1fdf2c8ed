#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QBoxLayout;

namespace quillora::staff {

// A button of a payment tile.
struct PaymentTileAction {
    QString label;
    QString objectName;
    QString icon; // empty: none
    bool filled = false;
    std::function<void()> onPressed;
};

// One payment awaiting a step: the title (name and amount) and subtitle, then either the actions the user may
// take or a chip naming the stage. A list row, or, on narrow windows for users who may act, a card with the
// buttons under the text sharing the width.
class PaymentTile : public QFrame {
    Q_OBJECT
public:
    PaymentTile(QString title, QString subtitle, QList<PaymentTileAction> actions, QString chip, bool asCard,
        QWidget* parent = nullptr);
};

// One summary card: a label, the money text of a sum in large bold type and the count of its payments, on the
// accent colour at 10 % opacity.
struct PaymentSummary {
    QString objectName;
    QString label;
    QString amount;
    QString count;
    QColor accent;
};

// The three summary cards: in one row while more than 560 wide (24 of inner space), else one under another
// (16); 16 apart.
class PaymentSummaryCards : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSummaryCards(QList<PaymentSummary> cards, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool row);

    QBoxLayout* m_layout;
    QList<QFrame*> m_cards;
    bool m_row = false;
};

} // namespace quillora::staff

#pragma once

#include "quillora_domain/finance/student_fee_gate.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quillora::finance {

// How a held-results card writes an amount: whole units, groups of three digits apart by ",".
QString heldAmountText(qint64 minor);
// Where a held pupil owes from: the period's name, else "A once-a-year charge".
QString heldPeriodText(const std::optional<QString>& periodName);

// For the school's leaders: the pupils whose results and report cards are withheld right now, with what clears
// each hold (a table on wide windows, a list on narrow ones); it offers no action.
class ResultsOnHoldCard : public QFrame {
    Q_OBJECT
public:
    explicit ResultsOnHoldCard(QString schoolId, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    QString m_schoolId;
    bool m_loading = true;
    QString m_error;
    QList<BlockedStudent> m_held;
    bool m_narrow = false;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_explain = nullptr;
    QVBoxLayout* m_bodyHolder = nullptr;
    QWidget* m_body = nullptr;
};

// For a family: a child's results are held, what clears the hold, and "Pay now". `paid` is called after an
// online payment went through.
class ResultsWithheldCard : public QFrame {
    Q_OBJECT
public:
    ResultsWithheldCard(StudentFeeGate gate, QString studentId, QString displayName, std::function<void()> paid,
        QWidget* parent = nullptr);
};

} // namespace quillora::finance

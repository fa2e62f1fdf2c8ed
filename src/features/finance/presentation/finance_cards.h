#pragma once

#include "core/state/async_value.h"
#include "features/finance/domain/finance_rows.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quillora::finance {

class BalancesMobile;

// The frame of the finance page's cards: the icon, the title and an optional action, then the body.
class FinanceCard : public QFrame {
    Q_OBJECT
public:
    FinanceCard(QString icon, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setAction(QWidget* action);
    // Replaces the body.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    QHBoxLayout* m_header;
    QWidget* m_action = nullptr;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
};

// The school's fees; the school's leaders add, publish and delete them.
class FeesCard : public FinanceCard {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;
    FeesCard(QString schoolId, bool managesFees, Push push, QWidget* parent = nullptr);

    void setFees(const state::AsyncValue<QList<FeeRow>>& fees);

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QWidget* feeLine(const FeeRow& fee, QWidget* parent);
    void publish(FeeRow fee);
    void remove(FeeRow fee);

    QString m_schoolId;
    bool m_manages;
    Push m_push;
    state::AsyncValue<QList<FeeRow>> m_fees = state::AsyncValue<QList<FeeRow>>::loading();
};

// Every pupil's balance; a tap opens the record-payment dialog with the actions the user's roles allow.
class BalancesCard : public FinanceCard {
    Q_OBJECT
public:
    BalancesCard(QString schoolId, QStringList roles, QWidget* parent = nullptr);

    void setBalances(const state::AsyncValue<QList<StudentBalance>>& balances);
    // Opens the record-payment dialog of the pupil and carries out what it closes with.
    void pay(StudentBalance balance);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    bool opensDialog() const;

    QString m_schoolId;
    QStringList m_roles;
    bool m_narrow = false;
    state::AsyncValue<QList<StudentBalance>> m_balances = state::AsyncValue<QList<StudentBalance>>::loading();
    BalancesMobile* m_mobile = nullptr;
};

} // namespace quillora::finance

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace quillora::product {
class ProductServiceClient;
}

namespace quillora::finance {

// What the pay-now sheet talks to: the product's service and the signed-in user's access token (none when
// signed out).
struct PaymentChannel {
    std::shared_ptr<product::ProductServiceClient> service;
    std::function<std::optional<QString>()> token;
};

// The pay-now sheet's body: the payer confirms or changes the amount, gives the mobile money number and starts
// the payment, then follows it to its outcome (asked every 3 seconds on the process clock, at most 40 times). It
// closes its sheet with true from the done stage and false from the failed one. Amounts keep their cents and
// are written as the interface language writes them, again when that language changes while the sheet is open.
class PayNowSheet : public QWidget {
    Q_OBJECT
public:
    enum class Stage { form, waiting, done, failed };

    PayNowSheet(PaymentChannel channel, QString studentId, QString studentName, std::optional<qint64> suggestedMinor,
        QWidget* parent = nullptr);
    ~PayNowSheet() override;

    Stage stage() const { return m_stage; }
    QString failureMessage() const { return m_failure; }
    // The status requests sent so far for the running payment.
    int polls() const { return m_polls; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* buildOutcome(Stage stage);
    void setStage(Stage stage, QString failure = {});
    void refreshForm();
    // Writes the suggested amount, when there is one, in the interface language's figures.
    void writeSuggestedAmount();
    // The amount to send in minor units, none when the form does not give one above 0.
    std::optional<qint64> amount() const;
    bool validPhone() const;
    QCoro::Task<> start();
    QCoro::Task<> poll(QString intentId);

    PaymentChannel m_channel;
    QString m_studentId;
    QString m_studentName;
    std::optional<qint64> m_suggested;
    // The suggested amount as last written in the amount field: the field follows the language while it holds it.
    QString m_suggestedText;
    Stage m_stage = Stage::form;
    bool m_editing = false;
    bool m_asked = false;
    QString m_failure;
    int m_polls = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QStackedLayout* m_stages = nullptr;
    QWidget* m_fixedAmount = nullptr;
    QLabel* m_amountDue = nullptr;
    QPushButton* m_change = nullptr;
    QLineEdit* m_amountField = nullptr;
    QLabel* m_amountError = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_phoneError = nullptr;
    QPushButton* m_submit = nullptr;
    QLabel* m_failedText = nullptr;
};

// The channel of the scope `context` sits in: the process-wide product service client and the backend's session.
PaymentChannel paymentChannelFor(const QWidget* context);

// Opens the pay-now sheet for a pupil; true when the payment went through and "Close" was pressed on the done
// stage, false otherwise (also when dismissed). `suggestedMinor` above 0 is offered as the amount.
QCoro::Task<bool> showPayNow(
    QWidget* context, QString studentId, QString studentName, std::optional<qint64> suggestedMinor = std::nullopt);

} // namespace quillora::finance

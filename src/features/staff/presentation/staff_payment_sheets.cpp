/*
 * Shows two forms for a staff payment, one to request it and one to record it as paid, and reads a
 * typed amount. Each form is a coroutine that makes a shared input struct, lets the fields write
 * into it as the user types, and waits for the sheet to close. The buttons finish the sheet with
 * true or false, and only true hands back a copy of the struct. The forms check no text
 * themselves; the amount goes through requestedAmount afterwards.
 */
#include "features/staff/presentation/staff_payment_sheets.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

QList<QWidget*> cancelAndConfirm(widgets::AppSheet& sheet, const QString& confirmLabel)
{
    auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
    cancel->setObjectName(u"sheetCancel"_s);
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
    auto* confirm = widgets::makeButton(confirmLabel, widgets::ButtonVariant::filled);
    confirm->setObjectName(u"sheetConfirm"_s);
    QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
    return {cancel, confirm};
}

// The field writes through target on each change without owning it, so target must live as long as
// the field can change. The callers point it into the input struct that their coroutine holds
// while it waits.
QLineEdit* addField(QVBoxLayout* column, QWidget* body, const QString& label, const QString& name,
    const QString& initial, const QString& hint, QString* target)
{
    column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelLarge, body));
    auto* field = new QLineEdit(initial, body);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    QObject::connect(field, &QLineEdit::textChanged, body, [target](const QString& text) { *target = text; });
    column->addWidget(field);
    return field;
}

QVBoxLayout* formColumn(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

} // namespace

// Reads with the C locale, so the decimal sign is a point in each interface language: " 1500.50 "
// gives 1500.5, while "0", "-5" and an empty text give none. The finite check is needed because
// NaN is not <= 0 and would pass the last test.
std::optional<double> requestedAmount(const QString& typed)
{
    bool ok = false;
    const double amount = QLocale::c().toDouble(typed.trimmed(), &ok);
    if (!ok || !std::isfinite(amount) || amount <= 0)
        return std::nullopt;
    return amount;
}

QCoro::Task<std::optional<PaymentRequestInput>> askPaymentRequest(QWidget* context, QString name, QString amount)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The amount is stored here as well as shown, because a field's initial text does not pass
    // through textChanged. Confirming without an edit still returns it.
    auto input = std::make_shared<PaymentRequestInput>(PaymentRequestInput {amount, {}, {}});
    const auto content = [input](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        auto* column = formColumn(body);
        QLineEdit* amountField
            = addField(column, body, texts.staffPayAmountLabel(), u"payAmount"_s, input->amount, {}, &input->amount);
        amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addField(
            column, body, texts.staffPayPeriodLabel(), u"payPeriod"_s, {}, texts.staffPayPeriodHint(), &input->period);
        addField(column, body, texts.staffPayNoteOptionalLabel(), u"payNote"_s, {}, {}, &input->note);
        // Runs once control is back in the event loop, after the content has been handed to the
        // sheet. With the field as context, the call is dropped if the field is deleted first.
        QTimer::singleShot(0, amountField, [amountField] { amountField->setFocus(); });
        return body;
    };
    const auto actions
        = [](widgets::AppSheet& sheet) { return cancelAndConfirm(sheet, widgets::uiTexts().staffPayRequestPayment()); };
    const std::optional<QVariant> answer
        = co_await widgets::showAppSheet(context, texts.staffPayPersonTitle(name), content, actions);
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return *input;
}

QCoro::Task<std::optional<PaymentRecordInput>> askPaymentRecord(QWidget* context, QString name, QString amountText)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto input = std::make_shared<PaymentRecordInput>(PaymentRecordInput {u"transfer"_s, {}});
    const auto content = [input, amountText](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        auto* column = formColumn(body);
        auto* amount = widgets::makeLabel(texts.staffPaymentAmount(amountText), theme::TextStyle::titleMedium, body);
        amount->setObjectName(u"payAmountLine"_s);
        column->addWidget(amount);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::staffPayMethodLabel, theme::TextStyle::labelLarge, body));
        auto* method = new QComboBox(body);
        method->setObjectName(u"payMethod"_s);
        // The code travels as item data beside the translated label, so the method handed back
        // does not depend on the interface language.
        const QList<std::pair<QString, QString>> methods {{u"transfer"_s, texts.staffPayMethodBankTransfer()},
            {u"mobile"_s, texts.staffPayMethodMobileMoney()}, {u"cash"_s, texts.staffPayMethodCash()},
            {u"cheque"_s, texts.staffPayMethodCheque()}};
        for (const auto& [code, label] : methods)
            method->addItem(label, code);
        // Connected after the items are added, so the jump to index 0 on the first addItem is not
        // heard. The input therefore starts as "transfer", which must stay the code of the first
        // item.
        QObject::connect(method, &QComboBox::currentIndexChanged, body, [input, method](int index) {
            input->method = index < 0 ? u"transfer"_s : method->itemData(index).toString();
        });
        column->addWidget(method);
        addField(column, body, texts.staffPayReferenceOptionalLabel(), u"payReference"_s, {}, {}, &input->reference);
        return body;
    };
    const auto actions
        = [](widgets::AppSheet& sheet) { return cancelAndConfirm(sheet, widgets::uiTexts().staffPayMarkPaid()); };
    const std::optional<QVariant> answer
        = co_await widgets::showAppSheet(context, texts.staffPayPersonTitle(name), content, actions);
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return *input;
}

} // namespace quillora::staff

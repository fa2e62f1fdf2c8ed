#include "features/finance/presentation/record_payment_dialog.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "features/finance/domain/amount_text.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

using Action = PaymentDialogChoice::Action;

QList<widgets::PickerOption<QString>> paymentMethods()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {{u"cash"_s, texts.financeMethodCash(), {}, {}}, {u"transfer"_s, texts.financeMethodTransfer(), {}, {}},
        {u"mobile"_s, texts.financeMethodMobile(), {}, {}}, {u"cheque"_s, texts.financeMethodCheque(), {}, {}}};
}

// The amount block: the balance due with "Change", or, once changed, the amount field.
QWidget* amountBlock(std::shared_ptr<PaymentDialogChoice> draft, qint64 outstanding, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(block);
    box->setObjectName(u"financeAmountDue"_s);
    box->setProperty("shadedRow", outstanding > 0);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(outstanding > 0 ? 16 : 0, 12, outstanding > 0 ? 16 : 0, 12);
    auto* words = new QVBoxLayout;
    if (outstanding > 0) {
        QLabel* label = widgets::makeLabel(texts.financeAmountDue(), theme::TextStyle::labelMedium, box);
        widgets::setTone(label, widgets::Tone::muted);
        words->addWidget(label);
        QLabel* amount = widgets::makeLabel(exactAmountText(outstanding, texts), theme::TextStyle::headlineSmall, box);
        amount->setObjectName(u"financeAmountDueValue"_s);
        widgets::setBold(amount);
        words->addWidget(amount);
    } else {
        QLabel* nothing = widgets::makeLabel(texts.financeNothingOutstanding(), theme::TextStyle::bodyMedium, box);
        nothing->setObjectName(u"financeNothingOutstanding"_s);
        nothing->setWordWrap(true);
        words->addWidget(nothing);
    }
    row->addLayout(words, 1);
    QPushButton* change = widgets::makeButton(texts.financeChangeAmount(), widgets::ButtonVariant::text, box);
    change->setObjectName(u"financeChangeAmount"_s);
    row->addWidget(change, 0, Qt::AlignVCenter);
    column->addWidget(box);
    auto* field = new QLineEdit(draft->amountText, block);
    field->setObjectName(u"financeRecordAmount"_s);
    field->setPlaceholderText(texts.financeFieldAmount());
    field->setAccessibleName(texts.financeFieldAmount());
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->hide();
    column->addWidget(field);
    QObject::connect(field, &QLineEdit::textChanged, block, [draft](const QString& text) { draft->amountText = text; });
    QObject::connect(change, &QPushButton::clicked, block, [box, field] {
        box->hide();
        field->show();
        field->setFocus();
        field->selectAll();
    });
    return block;
}

} // namespace

QCoro::Task<std::optional<PaymentDialogChoice>> showRecordPaymentDialog(
    QWidget* context, StudentBalance balance, PaymentDialogActions actions)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const qint64 outstanding = balance.ledger.outstanding();
    auto draft = std::make_shared<PaymentDialogChoice>();
    if (outstanding > 0)
        draft->amountText = exactAmountText(outstanding, texts);
    auto content = [&texts, draft, outstanding](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        body->setObjectName(u"financeRecordPayment"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(amountBlock(draft, outstanding, body));
        auto* method = new widgets::PickerField<QString>(
            texts.financeFieldMethod(),
            [draft](const QString& value) { draft->method = value.isEmpty() ? u"cash"_s : value; }, paymentMethods(),
            draft->method, {}, body);
        method->setObjectName(u"financeRecordMethod"_s);
        column->addWidget(method);
        column->addWidget(widgets::makeLabel(texts.financeFieldReference(), theme::TextStyle::labelLarge, body));
        auto* reference = new QLineEdit(body);
        reference->setObjectName(u"financeRecordReference"_s);
        reference->setPlaceholderText(texts.financeFieldReferenceHint());
        reference->setAccessibleName(texts.financeFieldReference());
        QObject::connect(
            reference, &QLineEdit::textChanged, body, [draft](const QString& text) { draft->reference = text; });
        column->addWidget(reference);
        // The balance is already there: the reference is what a clerk types, and Enter records.
        QTimer::singleShot(0, reference, [reference] { reference->setFocus(Qt::OtherFocusReason); });
        return body;
    };
    auto buttons = [&texts, actions](widgets::AppSheet& sheet) -> QList<QWidget*> {
        QList<QWidget*> list;
        QPushButton* cancel = widgets::makeButton(texts.commonCancel(), widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"financeRecordCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        list.append(cancel);
        const auto offer = [&](bool shown, const QString& text, const QString& name, Action action,
                               widgets::ButtonVariant variant) {
            if (!shown)
                return;
            QPushButton* button = widgets::makeButton(text, variant, &sheet);
            button->setObjectName(name);
            QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, action] { sheet.finish(int(action)); });
            list.append(button);
        };
        offer(actions.exempt, texts.feeExemptionAction(), u"financeRecordExempt"_s, Action::exempt,
            widgets::ButtonVariant::text);
        offer(actions.collect, texts.financeCollectAction(), u"financeRecordCollect"_s, Action::collect,
            widgets::ButtonVariant::text);
        offer(actions.record, texts.financeRecordAction(), u"financeRecordSubmit"_s, Action::record,
            widgets::ButtonVariant::filled);
        if (auto* submit = qobject_cast<QPushButton*>(list.last()); submit && actions.record)
            submit->setDefault(true);
        return list;
    };
    auto showing = widgets::showAppSheet<int>(context, texts.financeRecordPaymentTitle(balance.name), content, buttons);
    const std::optional<int> closed = co_await std::move(showing);
    if (!closed)
        co_return std::nullopt;
    PaymentDialogChoice choice = *draft;
    choice.action = Action(*closed);
    choice.reference = choice.reference.trimmed();
    co_return choice;
}

} // namespace quillora::finance

/*
 * Shows the sheet in which a clerk enters a payment and returns what was entered with the button
 * pressed. One shared PaymentDialogChoice serves as the draft: the amount, method and reference
 * inputs write into it as they change, the Record handler checks it, and the coroutine copies it
 * after the sheet closes. The chosen action travels separately, as the sheet's int result. On a
 * language change the amount block also updates the sheet's title and action buttons, which it
 * finds by object name, so those names must match the ones set in the button builder. Storing the
 * payment is left to the caller.
 */
#include "features/finance/presentation/record_payment_dialog.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "features/finance/domain/amount_text.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

using Action = PaymentDialogChoice::Action;

// The first item of each option is the value kept in the draft and does not depend on the
// language; the second is its label, read from the catalogue at call time. Calling this again
// after a language change therefore gives new labels while a chosen "transfer" still matches.
QList<widgets::PickerOption<QString>> paymentMethods()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {{u"cash"_s, texts.financeMethodCash(), {}, {}}, {u"transfer"_s, texts.financeMethodTransfer(), {}, {}},
        {u"mobile"_s, texts.financeMethodMobile(), {}, {}}, {u"cheque"_s, texts.financeMethodCheque(), {}, {}}};
}

// The amount block: the balance due with "Change", or, once changed, the amount field. The balance, the amount
// the field suggests, the sheet's title and its actions follow the interface language when it changes while the
// sheet is open.
class AmountBlock final : public QWidget {
public:
    // `draft` must not be null: its amount text is read while the members are being initialised.
    AmountBlock(std::shared_ptr<PaymentDialogChoice> draft, qint64 outstanding, QString name, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Runs on each language change. It reaches beyond this block to the sheet around it, whose
    // title and action labels were passed in as ready strings.
    void retranslate();

    // Shared with the sheet's builders and the awaiting coroutine. It must stay declared before
    // m_suggested, whose initialiser reads through it after the constructor parameter has been
    // moved from.
    std::shared_ptr<PaymentDialogChoice> m_draft;
    qint64 m_outstanding;
    QString m_name;
    // The suggested amount as last written: the field follows the language while it holds it.
    QString m_suggested;
    // Stays null when nothing is outstanding, as that case shows a sentence instead of a figure.
    QLabel* m_amount = nullptr;
    QPushButton* m_change = nullptr;
    // Created in both cases and hidden until "Change" is pressed. Even while hidden, it is the way
    // a rewritten amount reaches the draft.
    QLineEdit* m_field = nullptr;
};

AmountBlock::AmountBlock(std::shared_ptr<PaymentDialogChoice> draft, qint64 outstanding, QString name, QWidget* parent)
    : QWidget(parent)
    , m_draft(std::move(draft))
    , m_outstanding(outstanding)
    , m_name(std::move(name))
    , m_suggested(m_draft->amountText)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName(u"financeAmountDue"_s);
    // A zero or negative balance counts as nothing outstanding: no shaded row and side margins of
    // 0 instead of 16, with the 12 above and below kept.
    box->setProperty("shadedRow", outstanding > 0);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(outstanding > 0 ? 16 : 0, 12, outstanding > 0 ? 16 : 0, 12);
    auto* words = new QVBoxLayout;
    if (outstanding > 0) {
        QLabel* label = widgets::makeLabel(&widgets::UiTexts::financeAmountDue, theme::TextStyle::labelMedium, box);
        widgets::setTone(label, widgets::Tone::muted);
        words->addWidget(label);
        m_amount = widgets::makeLabel(exactAmountText(outstanding, texts), theme::TextStyle::headlineSmall, box);
        m_amount->setObjectName(u"financeAmountDueValue"_s);
        widgets::setBold(m_amount);
        words->addWidget(m_amount);
    } else {
        QLabel* nothing
            = widgets::makeLabel(&widgets::UiTexts::financeNothingOutstanding, theme::TextStyle::bodyMedium, box);
        nothing->setObjectName(u"financeNothingOutstanding"_s);
        nothing->setWordWrap(true);
        words->addWidget(nothing);
    }
    row->addLayout(words, 1);
    m_change = widgets::makeButton(&widgets::UiTexts::financeChangeAmount, widgets::ButtonVariant::text, box);
    m_change->setObjectName(u"financeChangeAmount"_s);
    row->addWidget(m_change, 0, Qt::AlignVCenter);
    column->addWidget(box);
    // Filled before textChanged is connected, so this first text sends no signal; the draft
    // already holds the same string.
    m_field = new QLineEdit(m_draft->amountText, this);
    m_field->setObjectName(u"financeRecordAmount"_s);
    widgets::bindPlaceholder(m_field, &widgets::UiTexts::financeFieldAmount);
    m_field->setAccessibleName(texts.financeFieldAmount());
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->hide();
    column->addWidget(m_field);
    connect(
        m_field, &QLineEdit::textChanged, this, [draft = m_draft](const QString& text) { draft->amountText = text; });
    // The switch goes one way: the box hides together with its "Change" button, and no code here
    // shows it again. Selecting the whole text lets the first key typed replace the suggested
    // balance.
    connect(m_change, &QPushButton::clicked, this, [box, field = m_field] {
        box->hide();
        field->show();
        field->setFocus();
        field->selectAll();
    });
}

void AmountBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void AmountBlock::retranslate()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // French "Modifier" and "Enregistrer" are also the common "Edit" and "Save": the buttons say which they mean.
    widgets::bindText(m_change, &widgets::UiTexts::financeChangeAmount);
    // The block may not sit in a sheet, in which case only its own texts are updated.
    if (widgets::AppSheet* sheet = widgets::AppSheet::of(this)) {
        sheet->setTitle(texts.financeRecordPaymentTitle(m_name));
        // Actions that were not offered have no button, so findChild returns null and the entry is
        // skipped.
        const std::pair<QString, QString> actions[] = {{u"financeRecordExempt"_s, texts.feeExemptionAction()},
            {u"financeRecordCollect"_s, texts.financeCollectAction()},
            {u"financeRecordSubmit"_s, texts.financeRecordAction()}};
        for (const auto& [name, text] : actions)
            if (auto* button = sheet->findChild<QPushButton*>(name))
                button->setText(text);
    }
    // Without a balance there is no amount label and no suggestion to rewrite; going on would
    // dereference the null m_amount.
    if (m_outstanding <= 0)
        return;
    const QString amount = exactAmountText(m_outstanding, texts);
    m_amount->setText(amount);
    // An amount the clerk typed stays as typed.
    if (m_field->text() == m_suggested)
        m_field->setText(amount);
    // Replaced only after the comparison above, which needs the previous language's text to tell
    // an untouched field from an edited one. When the field is rewritten, its textChanged handler
    // brings the draft's amount into the new language too.
    m_suggested = amount;
}

} // namespace

QCoro::Task<std::optional<PaymentDialogChoice>> showRecordPaymentDialog(
    QWidget* context, StudentBalance balance, PaymentDialogActions actions)
{
    // Only a balance above 0 is suggested. A settled or overpaid pupil starts with an empty amount
    // text.
    const qint64 outstanding = balance.ledger.outstanding();
    auto draft = std::make_shared<PaymentDialogChoice>();
    if (outstanding > 0)
        draft->amountText = exactAmountText(outstanding, widgets::uiTexts());
    // The builders read the catalogue of when they run.
    auto content = [draft, outstanding, name = balance.name](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        body->setObjectName(u"financeRecordPayment"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(new AmountBlock(draft, outstanding, name, body));
        // Why an amount cannot be recorded, said under it while the sheet stays open.
        auto* amountError = widgets::makeLabel(&widgets::UiTexts::staffAmountError, theme::TextStyle::bodySmall, body);
        amountError->setObjectName(u"financeRecordAmountError"_s);
        amountError->setWordWrap(true);
        widgets::setTone(amountError, widgets::Tone::error);
        amountError->hide();
        column->addWidget(amountError);
        // An empty value from the picker is stored as "cash", so the draft's method is never left
        // empty by this handler.
        auto* method = new widgets::PickerField<QString>(
            &widgets::UiTexts::financeFieldMethod,
            [draft](const QString& value) { draft->method = value.isEmpty() ? u"cash"_s : value; }, paymentMethods(),
            draft->method, {}, body);
        method->setObjectName(u"financeRecordMethod"_s);
        // Its choices in each new language.
        widgets::followLanguage(method, [method] { method->setOptions(paymentMethods()); });
        column->addWidget(method);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::financeFieldReference, theme::TextStyle::labelLarge, body));
        auto* reference = new QLineEdit(body);
        reference->setObjectName(u"financeRecordReference"_s);
        widgets::bindPlaceholder(reference, &widgets::UiTexts::financeFieldReferenceHint);
        reference->setAccessibleName(texts.financeFieldReference());
        QObject::connect(
            reference, &QLineEdit::textChanged, body, [draft](const QString& text) { draft->reference = text; });
        column->addWidget(reference);
        // The balance is already there: the reference is what a clerk types, and Enter records.
        QTimer::singleShot(0, reference, [reference] { reference->setFocus(Qt::OtherFocusReason); });
        return body;
    };
    // The handlers hold their own reference to the draft, so it outlives this builder. They use
    // the sheet as connection context, which ends the connections when the sheet is destroyed.
    auto buttons = [actions, draft](widgets::AppSheet& sheet) -> QList<QWidget*> {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QList<QWidget*> list;
        QPushButton* cancel
            = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"financeRecordCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        list.append(cancel);
        // Adds one action button, or nothing when the action is not offered. This helper captures
        // by reference because it is called only inside the builder, while the click handler it
        // connects runs later and so copies the action and the draft.
        const auto offer
            = [&](bool shown, const QString& text, const QString& name, Action action, widgets::ButtonVariant variant) {
                  if (!shown)
                      return;
                  QPushButton* button = widgets::makeButton(text, variant, &sheet);
                  button->setObjectName(name);
                  QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, action, draft] {
                      // A payment is recorded only with an amount: "abc" or "-5" keeps the sheet open and says why.
                      if (action == Action::record && !parseAmountText(draft->amountText)) {
                          // click() runs the same handler as a real press and opens the amount
                          // field. Once the field is open, "Change" is hidden with its box and
                          // isVisible() is false, so a typed "abc" is neither reselected nor
                          // refocused on another attempt.
                          if (auto* change = sheet.findChild<QPushButton*>(u"financeChangeAmount"_s);
                              change && change->isVisible())
                              change->click();
                          if (auto* error = sheet.findChild<QLabel*>(u"financeRecordAmountError"_s))
                              error->show();
                          return;
                      }
                      // Collect and exempt come straight here, whatever the amount text holds. The
                      // enum is passed as its number, for example 1 for collect, and is turned
                      // back after the sheet closes.
                      sheet.finish(int(action));
                  });
                  list.append(button);
              };
        offer(actions.exempt, texts.feeExemptionAction(), u"financeRecordExempt"_s, Action::exempt,
            widgets::ButtonVariant::text);
        offer(actions.collect, texts.financeCollectAction(), u"financeRecordCollect"_s, Action::collect,
            widgets::ButtonVariant::text);
        offer(actions.record, texts.financeRecordAction(), u"financeRecordSubmit"_s, Action::record,
            widgets::ButtonVariant::filled);
        // list.last() is valid because Cancel is always in the list, and it is the Record button
        // whenever that action is offered, because Record is appended last. Changing the order of
        // the offers would make another button the default.
        if (auto* submit = qobject_cast<QPushButton*>(list.last()); submit && actions.record)
            submit->setDefault(true);
        return list;
    };
    auto showing = widgets::showAppSheet<int>(
        context, widgets::uiTexts().financeRecordPaymentTitle(balance.name), content, buttons);
    const std::optional<int> closed = co_await std::move(showing);
    // Tests whether there is a result, not its value: Action::record is 0 and still counts as a
    // choice, while a dismissed sheet gives no value.
    if (!closed)
        co_return std::nullopt;
    // The draft is owned jointly, so it can be read here whatever has become of the sheet's
    // widgets.
    PaymentDialogChoice choice = *draft;
    choice.action = Action(*closed);
    // A reference typed as " A12 " is returned as "A12". The amount text is returned untrimmed.
    choice.reference = choice.reference.trimmed();
    co_return choice;
}

} // namespace quillora::finance

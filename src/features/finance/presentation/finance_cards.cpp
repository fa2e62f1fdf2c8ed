/*
 * Shows a school's fees and its pupils' balances as two cards and carries out what the user does
 * there. Rows come in through setFees and setBalances as async values; each setter stores the
 * value and calls render, which picks an error text, a progress line or the content and hands it
 * to the frame. The actions are coroutines that can outlast the card, so they hold widgets through
 * QPointer and test them after a wait. They leave the stored rows alone: a changed fee or balance
 * shows once a setter brings it.
 */
#include "features/finance/presentation/finance_cards.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/utils/sort.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/list_texts.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/data/finance_repository.h"
#include "features/finance/domain/amount_text.h"
#include "features/finance/domain/fee_rights.h"
#include "features/finance/presentation/balances_mobile.h"
#include "features/finance/presentation/fee_exemption_sheet.h"
#include "features/finance/presentation/fee_setup_page.h"
#include "features/finance/presentation/pay_now_sheet.h"
#include "features/finance/presentation/record_payment_dialog.h"
#include "features/school/presentation/school_print.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

QLabel* wrapped(const QString& text, theme::TextStyle style, QWidget* parent = nullptr)
{
    QLabel* label = widgets::makeLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* progressLine(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A range from 0 to 0 makes Qt draw a busy bar, as the share already loaded is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    return bar;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Only an amount above zero counts as owed; anything else reads as cleared.
QString balanceWords(const StudentBalance& row)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const qint64 owed = row.ledger.outstanding();
    return owed > 0 ? texts.financeOwes(wholeAmountText(owed)) : texts.financeBalanceCleared();
}

// The headers are read from the catalogue at each call, so the columns have to be built again
// after a language change. Amounts are compared as numbers and not by their painted text, where
// "900" would come after "1000".
QList<widgets::TableColumn<StudentBalance>> balanceColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    using Row = StudentBalance;
    widgets::TableColumn<Row> student = widgets::textColumn<Row>(
        texts.financeColStudent(), [](const Row& row) { return row.name; }, {.flex = 3, .primary = true});
    student.compare = utils::byText([](const Row& row) { return row.name; });
    widgets::TableColumn<Row> code = widgets::textColumn<Row>(
        u"Code"_s, [](const Row& row) { return widgets::shortCode(row.studentCode); }, {.minWidth = 110});
    // The painted cell shows the whole code, or a dash when the pupil has none, while the column's
    // text is the short form.
    code.look = [](const Row& row) { return widgets::TableCell::plain(row.studentCode.value_or(u"-"_s)); };
    code.compare = utils::byCode([](const Row& row) { return row.studentCode.value_or(QString()); });
    widgets::TableColumn<Row> paid = widgets::textColumn<Row>(texts.financeColPaid(),
        [](const Row& row) { return wholeAmountText(row.ledger.paid) + u" / "_s + wholeAmountText(row.ledger.due); },
        {.minWidth = 150, .numeric = true});
    // Sorts by the paid part alone: two pupils who paid the same rank as equal even if their dues
    // differ.
    paid.compare = utils::byNumber([](const Row& row) { return std::optional(double(row.ledger.paid)); });
    widgets::TableColumn<Row> balance
        = widgets::textColumn<Row>(texts.financeColBalance(), &balanceWords, {.minWidth = 130, .numeric = true});
    // What is owed in bold, in the error colour; a cleared balance in the primary one.
    balance.look = [](const Row& row) {
        // The colour uses the same test as balanceWords, so the words and the colour cannot
        // disagree.
        return widgets::TableCell::styled(balanceWords(row), theme::TextStyle::labelLarge,
            row.ledger.outstanding() > 0 ? theme::ColorRole::error : theme::ColorRole::primary, true, true);
    };
    balance.compare = utils::byNumber([](const Row& row) { return std::optional(row.balance()); });
    return {student, code, paid, balance};
}

// What the card says once the hold sheet closed: a lift that frees the results, one that leaves other periods
// holding them, or a hold restored.
QString holdOutcomeText(const FeeHoldOutcome& outcome)
{
    // Kind::nothing is not told apart here and would read as a granted lift, so pay rules it out
    // before it calls this.
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (outcome.kind == FeeHoldOutcome::Kind::restored)
        return texts.feeExemptionRestored();
    return outcome.stillHeld.isEmpty() ? texts.feeExemptionGranted() : outcome.stillHeld;
}

} // namespace

FinanceCard::FinanceCard(QString icon, QWidget* parent)
    : QFrame(parent)
{
    setProperty("card", true);
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(12);
    m_header = new QHBoxLayout;
    m_header->addWidget(new widgets::IconView(std::move(icon), 22, theme::ColorRole::primary, this));
    m_title = widgets::makeLabel(QString(), theme::TextStyle::titleMedium, this);
    // The stretch gives the title the free width and keeps an action added later at the end of the
    // row.
    m_header->addWidget(m_title, 1);
    m_column->addLayout(m_header);
    const int margin = adaptive::AdaptiveScreen::isMobile(this) ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
}

void FinanceCard::setTitle(const QString& title)
{
    m_title->setText(title);
}

// Swaps the widget at the end of the header; null only removes the present one. The old one is
// deleted from the event loop, so passing the present action again would destroy it.
void FinanceCard::setAction(QWidget* action)
{
    if (m_action)
        m_action->deleteLater();
    m_action = action;
    if (action) {
        m_header->addWidget(action);
        // A child added to a parent that is already visible stays hidden until it is shown.
        action->show();
    }
}

void FinanceCard::setBody(QWidget* body)
{
    if (m_body) {
        // Deletion waits for the event loop, so the old body is hidden at once to keep it from
        // sharing the column with the new one. For the same reason the present body must not be
        // passed in again; BalancesCard::render returns early when it updates its body in place.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    if (body) {
        m_column->addWidget(body);
        body->show();
    }
}

void FinanceCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Worked out again at each resize, since the constructor's answer holds only for the size at
    // that time.
    const int margin = adaptive::AdaptiveScreen::isMobile(this) ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
}

FeesCard::FeesCard(QString schoolId, bool managesFees, Push push, QWidget* parent)
    : FinanceCard(u"request_quote"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_manages(managesFees)
    , m_push(std::move(push))
{
    setObjectName(u"financeFeesCard"_s);
    // The fees start as loading, so this first render shows the progress line until setFees is
    // called.
    render();
}

void FeesCard::setFees(const state::AsyncValue<QList<FeeRow>>& fees)
{
    m_fees = fees;
    render();
}

void FeesCard::changeEvent(QEvent* event)
{
    FinanceCard::changeEvent(event);
    // Names, scopes and hints are set as plain strings, so the whole body is built again in the
    // new language.
    if (event->type() == QEvent::LanguageChange)
        render();
}

void FeesCard::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setTitle(texts.financeFeeStructureTitle());
    if (m_manages) {
        QPushButton* add = widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::text, this);
        add->setObjectName(u"financeAddFee"_s);
        widgets::setButtonIcon(add, u"add"_s);
        // Readiness is read once here; the button keeps this state until the next render.
        add->setEnabled(bool(local::powerSyncReady));
        connect(add, &QPushButton::clicked, this, [this] {
            // The page is handed over with its ownership. Without a push function the click does
            // nothing.
            if (m_push)
                m_push(std::make_unique<FeeSetupPage>(m_schoolId));
        });
        setAction(add);
    }
    // The error is tested first, so it wins over rows the value may still hold.
    if (m_fees.hasError()) {
        setBody(wrapped(m_fees.errorMessage(), theme::TextStyle::bodyMedium));
        return;
    }
    if (!m_fees.hasValue()) {
        setBody(progressLine(this));
        return;
    }
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // An empty list still gets the divider and the scope hint below; only the line in place of the
    // fees differs between those who manage fees and those who just read them.
    if (m_fees.value().isEmpty()) {
        QLabel* none = wrapped(
            m_manages ? texts.financeNoFeesManage() : texts.financeNoFees(), theme::TextStyle::bodyMedium, body);
        none->setObjectName(u"financeNoFees"_s);
        column->addWidget(none);
    }
    for (const FeeRow& fee : m_fees.value())
        column->addWidget(feeLine(fee, body));
    column->addWidget(widgets::makeDivider(body));
    QLabel* hint = wrapped(texts.financeFeeScopeHint(), theme::TextStyle::bodySmall, body);
    widgets::setTone(hint, widgets::Tone::muted);
    column->addWidget(hint);
    setBody(body);
}

// Builds one fee's row: name and scope on the left, the amount on the right, then the publish and
// delete buttons for those who manage fees.
QWidget* FeesCard::feeLine(const FeeRow& fee, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* line = new QWidget(parent);
    line->setObjectName(u"financeFeeLine"_s);
    line->setProperty("feeId", fee.id);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(wrapped(fee.name, theme::TextStyle::bodyLarge, line));
    // The level name wins, then target names that are not empty, then all classes. With no level
    // and an empty target text the line reads "All classes".
    const QString scope = fee.levelName                  ? *fee.levelName
        : fee.targetNames && !fee.targetNames->isEmpty() ? *fee.targetNames
                                                         : u"All classes"_s;
    QLabel* scopeLabel = wrapped(scope, theme::TextStyle::bodySmall, line);
    scopeLabel->setObjectName(u"financeFeeScope"_s);
    widgets::setTone(scopeLabel, widgets::Tone::muted);
    words->addWidget(scopeLabel);
    row->addLayout(words, 1);
    // The fee is a double in whole units and the formatter takes hundredths. Rounding matters:
    // 19.99 times 100 comes out just under 1999, which a plain cast would cut to 1998.
    QLabel* amount = widgets::makeLabel(
        wholeAmountText(qint64(std::llround(fee.amount * 100.0))), theme::TextStyle::labelLarge, line);
    widgets::setBold(amount);
    row->addWidget(amount);
    if (!m_manages)
        return line;
    // The button stays after publishing while nobody is charged, so the fee can be applied later.
    // A published fee with 12 charges has no button; one with 0 charges offers to apply it.
    if (!fee.published || fee.chargeCount == 0) {
        QPushButton* publishButton
            = widgets::makeButton(fee.published ? texts.financeApplyToStudents() : texts.financePublishFee(),
                widgets::ButtonVariant::text, line);
        publishButton->setObjectName(u"financePublishFee"_s);
        publishButton->setEnabled(bool(local::powerSyncReady));
        // The row is copied into the handler, because the reference points into m_fees, which the
        // next setFees replaces.
        connect(publishButton, &QPushButton::clicked, this, [this, fee] { publish(fee); });
        row->addWidget(publishButton);
    }
    auto* remove = new QToolButton(line);
    remove->setObjectName(u"financeDeleteFee"_s);
    remove->setIcon(theme::Icon::icon(u"delete_outline"_s));
    widgets::bindToolTip(remove, &widgets::UiTexts::financeDeleteFeeTooltip);
    // The button has only an icon, so a screen reader needs this name.
    remove->setAccessibleName(texts.financeDeleteFeeTooltip());
    // The local button hides the method of the same name, hence the explicit this.
    connect(remove, &QToolButton::clicked, this, [this, fee] { this->remove(fee); });
    row->addWidget(remove);
    return line;
}

// Publishes the fee and reports the result on the window, which is looked up before the wait
// because the card may be gone after it.
void FeesCard::publish(FeeRow fee)
{
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda has
    // to stay alive until the task ends.
    async::run(
        [self = QPointer<FeesCard>(this), fee]() -> QCoro::Task<> {
            if (!self)
                co_return;
            QPointer<QWidget> guard(self->window());
            const QString schoolId = self->m_schoolId;
            // Three results are told apart below: no value means there is no academic year, 0
            // means nobody was charged, and a higher number is the count of charges named in the
            // message.
            std::optional<int> charged;
            QString failure;
            try {
                QCoro::Task<std::optional<int>> publishing = FinanceRepository().publishFee(fee.id, schoolId);
                charged = co_await std::move(publishing);
            } catch (const std::exception& error) {
                // The error is kept as text so that it can be shown to the user after the window
                // has been checked.
                failure = errorText(error);
            }
            if (!guard)
                co_return;
            const widgets::UiTexts& texts = widgets::uiTexts();
            if (!failure.isEmpty())
                widgets::showErrorMessage(guard, texts.feeApplyFailed(failure));
            else if (!charged)
                widgets::showTransientMessage(guard, texts.feeSetupNoAcademicYear());
            else if (*charged > 0)
                widgets::showTransientMessage(guard, texts.feeSetupCharged(*charged, fee.name));
            else
                widgets::showTransientMessage(guard, texts.financeNoStudentsCharged());
        },
        u"publish fee"_s);
}

// Asks for confirmation in a sheet and deletes the fee only on a clear yes. Unlike publish, it
// catches nothing, so an error from the repository passes on to async::run.
void FeesCard::remove(FeeRow fee)
{
    async::run(
        [self = QPointer<FeesCard>(this), fee]() -> QCoro::Task<> {
            // Unpaid charges go with the fee: the sheet says so.
            auto content = [](widgets::AppSheet& sheet) -> QWidget* {
                QLabel* body = wrapped(QString(), theme::TextStyle::bodyMedium, &sheet);
                body->setObjectName(u"financeDeleteFeeBody"_s);
                widgets::bindText(body, &widgets::UiTexts::financeDeleteFeeConfirmBody);
                return body;
            };
            auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
                QPushButton* cancel
                    = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
                cancel->setObjectName(u"financeDeleteCancel"_s);
                QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
                QPushButton* confirm
                    = widgets::makeButton(&widgets::UiTexts::commonDelete, widgets::ButtonVariant::filled, &sheet);
                confirm->setObjectName(u"financeDeleteConfirm"_s);
                QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
                return {cancel, confirm};
            };
            auto asking = widgets::showAppSheet<bool>(
                self, widgets::uiTexts().financeDeleteFeeTitle(fee.name), content, actions);
            const std::optional<bool> confirmed = co_await std::move(asking);
            // Cancel gives false and a sheet that closes without an answer gives no value; both
            // leave the fee in place.
            if (!confirmed.value_or(false))
                co_return;
            // Only the captured copy of the fee is used here, so the deletion goes ahead even if
            // the card was destroyed while the sheet was open.
            QCoro::Task<> deleting = FinanceRepository().deleteFee(fee.id);
            co_await std::move(deleting);
        },
        u"delete fee"_s);
}

BalancesCard::BalancesCard(QString schoolId, QStringList roles, QWidget* parent)
    : FinanceCard(u"account_balance_wallet"_s, parent)
    , m_schoolId(std::move(schoolId))
    , m_roles(std::move(roles))
{
    setObjectName(u"financeBalancesCard"_s);
    // Must be set before render, which chooses between the list and the table by it.
    m_narrow = adaptive::AdaptiveScreen::isMobile(this);
    render();
}

void BalancesCard::setBalances(const state::AsyncValue<QList<StudentBalance>>& balances)
{
    m_balances = balances;
    render();
}

void BalancesCard::changeEvent(QEvent* event)
{
    FinanceCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Forgetting the list makes render build a new one; otherwise it would only pass new
        // balances to the present list. The old widget is still the body, and setBody deletes it.
        m_mobile = nullptr;
        render();
    }
}

void BalancesCard::resizeEvent(QResizeEvent* event)
{
    FinanceCard::resizeEvent(event);
    // Only crossing the mobile limit swaps the list and the table; other size changes leave the
    // body as it is.
    if (const bool narrow = adaptive::AdaptiveScreen::isMobile(this); narrow != m_narrow) {
        m_narrow = narrow;
        m_mobile = nullptr;
        render();
    }
}

bool BalancesCard::opensDialog() const
{
    // Only someone who may record, collect or lift a hold has anything to do in the dialog.
    return bool(local::powerSyncReady) && (canCollectPayment(m_roles) || canGrantFeeExemption(m_roles));
}

// Shows the balances as a list on narrow screens and as a table on wide ones. m_mobile is a plain
// pointer, so it is cleared on each path that replaces the list, or it would point to a deleted
// widget.
void BalancesCard::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setTitle(texts.financeBalancesTitle());
    if (m_balances.hasError()) {
        m_mobile = nullptr;
        setBody(wrapped(m_balances.errorMessage(), theme::TextStyle::bodyMedium));
        return;
    }
    if (!m_balances.hasValue()) {
        m_mobile = nullptr;
        setBody(progressLine(this));
        return;
    }
    // Stays empty when the user's roles or the local database rule the dialog out; the rows then
    // get no tap action.
    std::function<void(const StudentBalance&)> open;
    if (opensDialog())
        open = [self = QPointer<BalancesCard>(this)](const StudentBalance& row) {
            if (self)
                self->pay(row);
        };
    if (m_narrow) {
        // The list keeps its search and its sort across new balances.
        if (m_mobile && m_mobile == body()) {
            m_mobile->setBalances(m_balances.value(), open);
            return;
        }
        m_mobile = new BalancesMobile(m_balances.value(), open, this);
        setBody(m_mobile);
        return;
    }
    m_mobile = nullptr;
    widgets::PaginatedTable<StudentBalance>::Fields fields;
    fields.rows = m_balances.value();
    fields.columns = balanceColumns();
    fields.onTap = open;
    fields.searchHint = texts.financeSearchStudent();
    fields.emptyPlaceholder = [] {
        QLabel* none = widgets::makeLabel(&widgets::UiTexts::financeNoStudents, theme::TextStyle::bodyMedium);
        none->setObjectName(u"financeNoStudents"_s);
        return none;
    };
    // The first choice has no test and so filters nothing. The others split on the outstanding
    // amount: 500 is owing, 0 is settled.
    fields.filters = {utils::ListFilter<StudentBalance> {texts.financeColBalance(),
        {{texts.commonAll(), {}},
            {texts.financeFilterOwing(), [](const StudentBalance& row) { return row.ledger.outstanding() > 0; }},
            {texts.financeFilterSettled(), [](const StudentBalance& row) { return row.ledger.outstanding() == 0; }}}}};
    fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), m_schoolId, texts.financeBalancesTitle());
    // The cast gives null when the body is a progress line, an error text or the mobile list; a
    // new table is built then. If the table is already there, it just takes the new fields.
    if (auto* table = dynamic_cast<widgets::PaginatedTable<StudentBalance>*>(body())) {
        table->setFields(std::move(fields));
        return;
    }
    auto* table = new widgets::PaginatedTable<StudentBalance>(std::move(fields), this);
    table->setObjectName(u"financeBalancesTable"_s);
    setBody(table);
}

// Opens the dialog, then follows the choice it closes with: lift a hold, collect a payment or
// record one. The rights are tested here as well as in opensDialog, since this method is public
// and can be called without a tap.
void BalancesCard::pay(StudentBalance balance)
{
    const PaymentDialogActions actions {.record = canCollectPayment(m_roles),
        .collect = canCollectPayment(m_roles),
        .exempt = canGrantFeeExemption(m_roles)};
    if (!actions.record && !actions.collect && !actions.exempt)
        return;
    async::run(
        [self = QPointer<BalancesCard>(this), balance, actions, schoolId = m_schoolId]() -> QCoro::Task<> {
            QCoro::Task<std::optional<PaymentDialogChoice>> asking = showRecordPaymentDialog(self, balance, actions);
            const std::optional<PaymentDialogChoice> choice = co_await std::move(asking);
            // No choice means the dialog was closed without an action.
            if (!choice || !self)
                co_return;
            // The messages go to the window, which outlives a card rebuilt meanwhile.
            QPointer<QWidget> messenger(self->window());
            // The catalogue is read when each message is shown: the language may change while a sheet is open.
            auto loading = auth::loadedPersonId(state::scopeFor(self));
            // Loaded before the branches because both lifting a hold and recording a payment need
            // it.
            const std::optional<QString> personId = co_await loading;
            // The card may have been destroyed during the wait, and the sheets below are opened on
            // it.
            if (!self)
                co_return;
            switch (choice->action) {
            case PaymentDialogChoice::Action::exempt: {
                QCoro::Task<FeeHoldOutcome> lifting
                    = showFeeExemptionSheet(self, personId, schoolId, balance.id, balance.name);
                const FeeHoldOutcome outcome = co_await std::move(lifting);
                // A sheet that closed without changing anything gives no message.
                if (messenger && outcome.kind != FeeHoldOutcome::Kind::nothing)
                    widgets::showTransientMessage(messenger, holdOutcomeText(outcome));
                co_return;
            }
            case PaymentDialogChoice::Action::collect: {
                // The amount owed is passed on in hundredths; a cleared balance passes no amount
                // at all.
                const qint64 owed = balance.ledger.outstanding();
                QCoro::Task<bool> paying
                    = showPayNow(self, balance.id, balance.name, owed > 0 ? std::optional(owed) : std::nullopt);
                // The wait comes first in the condition, so the window is tested as it stands
                // after the sheet has closed.
                if (co_await std::move(paying) && messenger)
                    widgets::showTransientMessage(messenger, widgets::uiTexts().financeCollectedToast());
                co_return;
            }
            case PaymentDialogChoice::Action::record:
                // Recording goes on below the switch; the other two actions have already returned.
                break;
            }
            // Text that does not give an amount ends the action here, before anything is recorded.
            const std::optional<qint64> minor = parseAmountText(choice->amountText);
            if (!minor)
                co_return;
            // A reference left blank is passed on as no value, not as an empty text.
            const std::optional<QString> reference
                = choice->reference.isEmpty() ? std::nullopt : std::optional(choice->reference);
            // The parsed amount is in hundredths and the repository takes whole units, so 150050
            // goes in as 1500.5.
            QCoro::Task<QList<AllocationRow>> recording = FinanceRepository().recordPayment(
                choice->method, personId, reference, schoolId, balance.id, double(*minor) / 100.0);
            const QList<AllocationRow> settled = co_await std::move(recording);
            // The number shown is the count of allocation rows that came back, not an amount of
            // money.
            if (messenger)
                widgets::showTransientMessage(messenger, widgets::uiTexts().financePaymentSettled(int(settled.size())));
        },
        u"record payment"_s);
}

} // namespace quillora::finance

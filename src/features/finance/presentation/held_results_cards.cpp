/*
 * Shows holds on results from two sides. ResultsOnHoldCard keeps the latest answer of
 * blockedStudentsProvider in its fields, and render() turns them into one body: progress bar,
 * error, notice, list or table. A new answer, a language change or a crossing of the mobile width
 * runs render() again, which replaces the body but keeps the header. ResultsWithheldCard reads its
 * gate once, in the constructor, and keeps that amount for the pay button, which opens the payment
 * sheet and reports a completed payment through the paid callback.
 */
#include "features/finance/presentation/held_results_cards.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/paginated_table.h"
#include "features/finance/domain/amount_text.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/finance/presentation/pay_now_sheet.h"
#include "features/school/presentation/school_print.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

QLabel* wrappedText(const QString& text, theme::TextStyle style, QWidget* parent)
{
    QLabel* label = widgets::makeLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// The headings are fixed in the language of the moment, so a language change has to build the
// columns anew, as render() does.
QList<widgets::TableColumn<BlockedStudent>> heldColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {widgets::textColumn<BlockedStudent>(texts.financeColStudent(),
                [](const BlockedStudent& row) { return row.displayName; }, {.primary = true}),
        widgets::textColumn<BlockedStudent>(texts.resultsOnHoldColPeriod(),
            [](const BlockedStudent& row) { return heldPeriodText(row.blockedPeriodName); }),
        widgets::textColumn<BlockedStudent>(
            texts.resultsOnHoldColOwed(), [](const BlockedStudent& row) { return heldAmountText(row.blockedAmount); }),
        widgets::textColumn<BlockedStudent>(texts.resultsOnHoldColNote(), [](const BlockedStudent& row) {
            // Runs after heldColumns() has returned, so it asks for the texts itself instead of
            // capturing the local reference.
            return row.hasLiftedHold ? widgets::uiTexts().resultsOnHoldPartlyLifted() : QString();
        })};
}

} // namespace

QString heldAmountText(qint64 minor)
{
    return groupedAmountText(minor);
}

QString heldPeriodText(const std::optional<QString>& periodName)
{
    return periodName ? *periodName : widgets::uiTexts().resultsOnHoldYearCharge();
}

ResultsOnHoldCard::ResultsOnHoldCard(QString schoolId, QWidget* parent)
    : QFrame(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"resultsOnHoldCard"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new widgets::IconView(u"lock"_s, 22, theme::ColorRole::onSurfaceVariant, this));
    m_title = widgets::makeLabel(QString(), theme::TextStyle::titleMedium, this);
    header->addWidget(m_title, 1);
    m_count = widgets::makeLabel(QString(), theme::TextStyle::titleMedium, this);
    m_count->setObjectName(u"resultsOnHoldCount"_s);
    header->addWidget(m_count);
    column->addLayout(header);
    m_explain = wrappedText(QString(), theme::TextStyle::bodySmall, this);
    widgets::setTone(m_explain, widgets::Tone::muted);
    column->addWidget(m_explain);
    m_bodyHolder = new QVBoxLayout;
    column->addLayout(m_bodyHolder);
    // Set before the watch below, whose callback calls render(): the choice between list and table
    // depends on it.
    m_narrow = adaptive::AdaptiveScreen::isMobile(this);
    state::watch(
        this, blockedStudentsProvider(m_schoolId), [this](const state::AsyncValue<QList<BlockedStudent>>& held) {
            // A reload that still has a value does not count as loading, so the known rows stay on
            // screen instead of giving way to the progress bar.
            m_loading = held.isLoading() && !held.hasValue();
            // An error is kept beside any rows that came with it. render() tests the error first,
            // so the message then takes the place of the rows.
            m_error = held.hasError() ? held.errorMessage() : QString();
            m_held = held.hasValue() ? held.value() : QList<BlockedStudent>();
            render();
        });
}

void ResultsOnHoldCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

void ResultsOnHoldCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // render() rebuilds the whole body, so it runs only when the card crosses the mobile limit,
    // not at every step of a resize. m_narrow is stored first, so a further resize on the same
    // side of the limit does not start it again.
    if (const bool narrow = adaptive::AdaptiveScreen::isMobile(this); narrow != m_narrow) {
        m_narrow = narrow;
        render();
    }
}

// The order of the branches matters: m_held is also empty while loading and can be empty after an
// error, so testing it earlier would say that nobody is held before that is known.
void ResultsOnHoldCard::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::bindText(m_title, &widgets::UiTexts::resultsOnHoldTitle);
    widgets::bindText(m_explain, &widgets::UiTexts::resultsOnHoldExplain);
    // The number shows only once the query has answered, as a 0 during loading would read as
    // nobody held. A known 0 is muted; from 1 on it takes the error tone.
    const bool counted = !m_loading && m_error.isEmpty();
    m_count->setVisible(counted);
    m_count->setText(QString::number(m_held.size()));
    widgets::setTone(m_count, m_held.isEmpty() ? widgets::Tone::muted : widgets::Tone::error);
    // No removeWidget() is needed here: a layout passes over a hidden widget, and Qt takes a
    // destroyed one out of its layout.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    if (m_loading) {
        auto* bar = new QProgressBar(this);
        // A range from 0 to 0 makes Qt draw a busy bar without a percentage, as the query reports
        // no progress.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        m_body = bar;
    } else if (!m_error.isEmpty()) {
        m_body = wrappedText(m_error, theme::TextStyle::bodyMedium, this);
    } else if (m_held.isEmpty()) {
        m_body = wrappedText(texts.resultsOnHoldNobody(), theme::TextStyle::bodyMedium, this);
        m_body->setObjectName(u"resultsOnHoldNobody"_s);
    } else if (m_narrow) {
        m_body = new QWidget(this);
        auto* list = new QVBoxLayout(m_body);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (const BlockedStudent& held : m_held) {
            // The tile has one line for what the table spreads over two columns: the period or the
            // yearly charge, then " - " and the note if a hold was partly lifted.
            QString subtitle = held.blockedPeriodName ? texts.financeOwingFrom(*held.blockedPeriodName)
                                                      : texts.resultsOnHoldYearCharge();
            if (held.hasLiftedHold)
                subtitle += u" - "_s + texts.resultsOnHoldPartlyLifted();
            QLabel* amount = widgets::makeLabel(heldAmountText(held.blockedAmount), theme::TextStyle::labelLarge);
            widgets::setBold(amount);
            auto* tile = new widgets::MobileListTile({held.displayName, subtitle, nullptr, amount, {}, false}, m_body);
            tile->setObjectName(u"resultsOnHoldTile"_s);
            list->addWidget(tile);
        }
    } else {
        widgets::PaginatedTable<BlockedStudent>::Fields fields;
        fields.rows = m_held;
        fields.columns = heldColumns();
        fields.searchHint = texts.financeSearchStudent();
        fields.emptyPlaceholder
            = [] { return widgets::makeLabel(&widgets::UiTexts::resultsOnHoldNobody, theme::TextStyle::bodyMedium); };
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), m_schoolId, texts.resultsOnHoldTitle());
        m_body = new widgets::PaginatedTable<BlockedStudent>(std::move(fields), this);
        m_body->setObjectName(u"resultsOnHoldTable"_s);
    }
    m_bodyHolder->addWidget(m_body);
    m_body->show();
}

ResultsWithheldCard::ResultsWithheldCard(
    StudentFeeGate gate, QString studentId, QString displayName, std::function<void()> paid, QWidget* parent)
    : QFrame(parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    setObjectName(u"resultsWithheldCard"_s);
    setProperty("errorBox", true);
    // One reading of the clock serves both calls, so the amount and the period are judged at the
    // same moment.
    const QDateTime now = async::clock().now().toLocalTime();
    const qint64 amount = gate.blockedAmount(now);
    const std::optional<QString> period = gate.blockedPeriodName(now);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new widgets::IconView(u"lock"_s, 22, theme::ColorRole::onErrorContainer, this));
    // A hold without a period name gets the general title, as there is no period to put into the
    // other one.
    QLabel* title = wrappedText(period ? texts.financePeriodResultsOnHold(*period) : texts.resultsWithheldTitle(),
        theme::TextStyle::titleMedium, this);
    title->setObjectName(u"resultsWithheldTitle"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addWidget(wrappedText(texts.resultsWithheldBody(), theme::TextStyle::bodyMedium, this));
    QLabel* owed = wrappedText(texts.financeOutstanding(heldAmountText(amount)), theme::TextStyle::bodyLarge, this);
    owed->setObjectName(u"resultsWithheldOutstanding"_s);
    widgets::setBold(owed);
    column->addWidget(owed);
    column->addWidget(wrappedText(texts.resultsWithheldOldestFirst(), theme::TextStyle::bodySmall, this));
    if (gate.hasLiftedHold())
        column->addWidget(wrappedText(texts.resultsWithheldSomeLifted(), theme::TextStyle::bodySmall, this));
    QPushButton* pay = widgets::makeButton(&widgets::UiTexts::payNowSubmit, widgets::ButtonVariant::filled, this);
    pay->setObjectName(u"resultsWithheldPay"_s);
    widgets::setButtonIcon(pay, u"phone_iphone"_s);
    column->addWidget(pay, 0, Qt::AlignLeft);
    // The ids, the name and the callback live in this lambda and are copied into the coroutine at
    // each click, so the button can be used more than once.
    connect(pay, &QPushButton::clicked, this,
        [this, amount, studentId = std::move(studentId), displayName = std::move(displayName), paid = std::move(paid)] {
            // The card can be destroyed while the sheet is open. The QPointer is null from then
            // on, and paid is not called for a card that is gone.
            async::run(
                [self = QPointer<QWidget>(this), amount, studentId, displayName, paid]() -> QCoro::Task<> {
                    // An amount of 0 is passed as no suggestion, and the payer then has to name
                    // one in the sheet; an amount of 2500 is passed on as it is.
                    QCoro::Task<bool> paying
                        = showPayNow(self, studentId, displayName, amount > 0 ? std::optional(amount) : std::nullopt);
                    const bool done = co_await std::move(paying);
                    if (done && self && paid)
                        paid();
                },
                u"pay now"_s);
        });
}

} // namespace quillora::finance

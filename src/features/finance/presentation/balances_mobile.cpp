/*
 * Shows pupils' accounts as a list that can be searched and sorted, split into those who owe and
 * those who are cleared, with the total owed on top. New balances, search text, a new sort and a
 * language change all lead to rebuild(), which replaces m_list using m_balances, m_search and
 * m_sort. The search field and the sort bar are created once and stay outside m_list, so typing is
 * not interrupted by the list being replaced.
 */
#include "features/finance/presentation/balances_mobile.h"

#include "core/theme/icon.h"
#include "core/utils/sort.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "features/finance/domain/amount_text.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::finance {

BalancesMobile::BalancesMobile(QList<StudentBalance> balances, Open open, QWidget* parent)
    : QWidget(parent)
    , m_balances(std::move(balances))
    , m_open(std::move(open))
{
    setObjectName(u"balancesMobile"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(u"balancesSearch"_s);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    // The text is stored as typed; rebuild() trims and lower-cases it for matching, so the field
    // itself is never altered.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        rebuild();
    });
    m_column->addWidget(m_searchField);
    // The callback reaches the bar through m_sortBar, which is assigned only after the constructor
    // returns, so it must not run during construction.
    m_sortBar = new widgets::MobileSortBar(
        sortOptions(), m_sort,
        [this](std::optional<widgets::MobileSort> sort) {
            m_sort = sort;
            m_sortBar->setCurrent(sort);
            rebuild();
        },
        QMargins(), this);
    m_column->addWidget(m_sortBar);
    // This comes last because rebuild() needs both the column and the search field.
    rebuild();
}

// The search text and the chosen sort survive new data. The handler is replaced before the rebuild
// because each tile copies it when it is made.
void BalancesMobile::setBalances(QList<StudentBalance> balances, Open open)
{
    m_balances = std::move(balances);
    m_open = std::move(open);
    rebuild();
}

// Adds up minor units, so rounding happens once, at display: three debts of 40 make 120, shown as
// "1", although each row alone shows "0".
qint64 BalancesMobile::totalOwed(const QList<StudentBalance>& balances)
{
    qint64 total = 0;
    for (const StudentBalance& balance : balances)
        total += balance.ledger.outstanding();
    return total;
}

// Any outstanding amount above 0 counts as owing, even one that rounds to "0" on screen. The
// largest debts come first and cleared pupils go by name regardless of case; the stable sorts keep
// equal entries in their incoming order.
std::pair<QList<StudentBalance>, QList<StudentBalance>> BalancesMobile::split(const QList<StudentBalance>& balances)
{
    QList<StudentBalance> owing;
    QList<StudentBalance> cleared;
    for (const StudentBalance& balance : balances)
        (balance.ledger.outstanding() > 0 ? owing : cleared).append(balance);
    std::stable_sort(owing.begin(), owing.end(), [](const StudentBalance& a, const StudentBalance& b) {
        return a.ledger.outstanding() > b.ledger.outstanding();
    });
    std::stable_sort(cleared.begin(), cleared.end(),
        [](const StudentBalance& a, const StudentBalance& b) { return a.name.toLower() < b.name.toLower(); });
    return {owing, cleared};
}

// Built afresh at each call, so the titles use the current language. Both amounts are compared in
// major units.
QList<widgets::MobileSortOption<StudentBalance>> BalancesMobile::sortOptions() const
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {{texts.financeColStudent(), utils::byText([](const StudentBalance& row) { return row.name; })},
        {texts.financeColBalance(),
            utils::byNumber([](const StudentBalance& row) { return std::optional(row.balance()); })},
        {texts.financeColPaid(),
            utils::byNumber([](const StudentBalance& row) { return std::optional(double(row.ledger.paid) / 100.0); })}};
}

// Rows, headers and the banner hold text fixed when they were made, so a language change needs a
// new list.
void BalancesMobile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

// `owing` comes from the group the pupil was put in and picks both the wording and the tone. The
// subtitle reads paid / due, each rounded on its own: 123456 of 150000 shows as "1235 / 1500".
QWidget* BalancesMobile::row(const StudentBalance& balance, bool owing, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QLabel* trailing = widgets::makeLabel(
        owing ? texts.financeOwes(wholeAmountText(balance.ledger.outstanding())) : texts.financeBalanceCleared(),
        theme::TextStyle::labelLarge);
    widgets::setBold(trailing);
    widgets::setTone(trailing, owing ? widgets::Tone::error : widgets::Tone::primary);
    widgets::MobileListTile::Fields fields;
    fields.title = balance.name;
    fields.subtitle = wholeAmountText(balance.ledger.paid) + u" / "_s + wholeAmountText(balance.ledger.due);
    fields.trailing = trailing;
    // Without a handler the tile gets no tap action. Otherwise the closure holds copies, so it
    // doesn't depend on m_balances or m_open staying unchanged.
    if (m_open)
        fields.onTap = [open = m_open, balance] { open(balance); };
    auto* tile = new widgets::MobileListTile(std::move(fields), parent);
    tile->setObjectName(u"balanceTile"_s);
    tile->setProperty("studentId", balance.id);
    return tile;
}

void BalancesMobile::rebuild()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::bindPlaceholder(m_searchField, &widgets::UiTexts::financeSearchStudent);
    // A rebuild can start from a tap inside the old list, when the handler sets new balances.
    // deleteLater() keeps that tile alive until its event is finished, and hide() removes the old
    // list from view meanwhile.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const QString needle = m_search.trimmed().toLower();
    QList<StudentBalance> kept;
    for (const StudentBalance& balance : m_balances) {
        // Only the name is searched, not the student code; a search of blanks alone keeps
        // everyone.
        if (needle.isEmpty() || balance.name.toLower().contains(needle))
            kept.append(balance);
    }
    // The split comes before the chosen sort, which is applied to each group separately, so no
    // sort can move a cleared pupil among those who owe.
    const auto [owingAll, clearedAll] = split(kept);
    const QList<widgets::MobileSortOption<StudentBalance>> options = sortOptions();
    const QList<StudentBalance> owing = widgets::applyMobileSort(owingAll, options, m_sort);
    const QList<StudentBalance> cleared = widgets::applyMobileSort(clearedAll, options, m_sort);
    // This also appears when there are no balances at all, not just when the search finds nobody.
    if (kept.isEmpty()) {
        QLabel* none = widgets::makeLabel(&widgets::UiTexts::pickerNoMatches, theme::TextStyle::bodyMedium, m_list);
        none->setObjectName(u"balancesNoMatch"_s);
        none->setAlignment(Qt::AlignCenter);
        list->addWidget(none);
    }
    // The total covers the pupils kept by the search, so it changes with the typed text; the
    // banner is left out when nothing is owed.
    if (const qint64 total = totalOwed(kept); total > 0) {
        auto* banner = new QFrame(m_list);
        banner->setObjectName(u"balancesOwedBanner"_s);
        banner->setProperty("errorBox", true);
        auto* line = new QHBoxLayout(banner);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(new widgets::IconView(u"account_balance_wallet"_s, 20, theme::ColorRole::error, banner));
        QLabel* text
            = widgets::makeLabel(texts.financeOwedTotal(wholeAmountText(total)), theme::TextStyle::bodyMedium, banner);
        text->setObjectName(u"balancesOwedTotal"_s);
        widgets::setBold(text);
        line->addWidget(text, 1);
        list->addWidget(banner);
    }
    if (!owing.isEmpty()) {
        // The count is that of the pupils listed after the search, and an empty group gets no
        // header.
        auto* header = new widgets::MobileSectionHeader(texts.financeGroupOwing(), int(owing.size()), m_list);
        header->setObjectName(u"balancesOwingHeader"_s);
        list->addWidget(header);
        for (const StudentBalance& balance : owing)
            list->addWidget(row(balance, true, m_list));
    }
    if (!cleared.isEmpty()) {
        auto* header = new widgets::MobileSectionHeader(texts.financeGroupCleared(), int(cleared.size()), m_list);
        header->setObjectName(u"balancesClearedHeader"_s);
        list->addWidget(header);
        for (const StudentBalance& balance : cleared)
            list->addWidget(row(balance, false, m_list));
    }
    m_column->addWidget(m_list);
    // A child widget made after its parent is on screen starts hidden, so the new list has to be
    // shown explicitly.
    m_list->show();
}

} // namespace quillora::finance

#include "features/finance/presentation/finance_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/state/ref.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/data/finance_repository.h"
#include "features/finance/domain/fee_rights.h"
#include "features/finance/presentation/finance_cards.h"
#include "features/finance/presentation/held_results_cards.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// The school's fees and its pupils' balances, live (empty while the local database is not open).
const state::Family<state::AsyncValue<QList<FeeRow>>, QString> feesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.stream(FinanceRepository().watchFees(schoolId)); });
const state::Family<state::AsyncValue<QList<StudentBalance>>, QString> balancesProvider = state::family<QString>(
    [](state::Ref& ref, const QString& schoolId) { return ref.stream(FinanceRepository().watchBalances(schoolId)); });

// Who sees pupils' financial standing: the principal, a vice-principal or an accountant.
bool seesStudentFinancials(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"vice_principal"_s) || roles.contains(u"accountant"_s);
}

// Keeps a card where the reader has it while the cards above it change height (a pupil leaving the held results
// after a payment): the page scrolls by as much as the card moved, as long as the card was in sight or above it.
// A reader at the top of the page stays there: the cards above load and grow as the page opens.
class FinanceScrollAnchor final : public QObject {
public:
    FinanceScrollAnchor(QScrollArea* area, QWidget* anchor)
        : QObject(anchor)
        , m_area(area)
        , m_anchor(anchor)
    {
        remember();
        anchor->installEventFilter(this);
        area->widget()->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            // A move of the reader's, not the page's own reflow.
            if (top() == m_top && m_area->widget()->height() == m_height)
                remember();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] { restore(); });
        }
        return false;
    }

private:
    int top() const { return m_anchor->mapTo(m_area->widget(), QPoint()).y(); }
    void remember()
    {
        m_top = top();
        m_height = m_area->widget()->height();
        m_scrolled = m_area->verticalScrollBar()->value();
        m_offset = m_scrolled - m_top;
    }
    void restore()
    {
        m_pending = false;
        if (m_scrolled > 0 && top() != m_top && m_offset > -m_area->viewport()->height())
            m_area->verticalScrollBar()->setValue(top() + m_offset);
        remember();
    }

    QScrollArea* m_area;
    QWidget* m_anchor;
    int m_top = 0;
    int m_height = 0;
    int m_offset = 0;
    int m_scrolled = 0;
    bool m_pending = false;
};

} // namespace

FinancePage::FinancePage(Push push, OverviewStrip overviewStrip, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
    , m_overviewStrip(std::move(overviewStrip))
{
    setObjectName(u"financePage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        if (schoolId == m_schoolId && m_body)
            return;
        m_schoolId = schoolId;
        render();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_body)
            return;
        m_roles = roles;
        render();
    });
}

void FinancePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_body && !m_schoolId)
        render();
}

void FinancePage::render()
{
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_fees = nullptr;
    m_balances = nullptr;
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    m_body->show();
    if (!m_schoolId) {
        auto* column = new QVBoxLayout(m_body);
        QLabel* none
            = widgets::makeLabel(&widgets::UiTexts::financeNoActiveSchool, theme::TextStyle::bodyLarge, m_body);
        none->setObjectName(u"financeNoActiveSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    QScrollArea* scroll = nullptr;
    QVBoxLayout* column = widgets::fillWithPageColumn(m_body, 1160, &scroll);
    const int margin = adaptive::AdaptiveScreen::isMobile(this) ? 16 : 24;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);
    QWidget* content = column->parentWidget();
    column->addWidget(new widgets::PageHeader(
        {&widgets::UiTexts::financeEyebrow, &widgets::UiTexts::financeTitle, u"request_quote"_s, {}}, {}, content));
    if (m_overviewStrip) {
        if (QWidget* strip = m_overviewStrip(*m_schoolId, content))
            column->addWidget(strip);
    }
    m_fees = new FeesCard(*m_schoolId, managesFees(m_roles), m_push, content);
    column->addWidget(m_fees);
    column->addSpacing(8);
    if (seesStudentFinancials(m_roles)) {
        column->addWidget(new ResultsOnHoldCard(*m_schoolId, content));
        column->addSpacing(8);
    }
    m_balances = new BalancesCard(*m_schoolId, m_roles, content);
    column->addWidget(m_balances);
    column->addStretch(1);
    // Where a payment was recorded stays in place when the cards above it change with it.
    new FinanceScrollAnchor(scroll, m_balances);
    FeesCard* fees = m_fees;
    BalancesCard* balances = m_balances;
    state::watch(fees, feesProvider(*m_schoolId),
        [fees](const state::AsyncValue<QList<FeeRow>>& value) { fees->setFees(value); });
    state::watch(balances, balancesProvider(*m_schoolId),
        [balances](const state::AsyncValue<QList<StudentBalance>>& value) { balances->setBalances(value); });
}

} // namespace quillora::finance

/*
 * Builds the finance section as one page column: a header and a fee structure card, or a centred
 * notice when no school is active. The constructor watches the active school and the roles; both
 * watchers store what they get in the page and call render(), as does a language change. render()
 * reuses no body from an earlier run: it drops the old one and makes a new one from the stored
 * school, the roles and the current texts. The add button hands a FeeSetupPage to the push
 * callback given at construction.
 */
#include "features/finance/presentation/finance_entry_page.h"

#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/domain/fee_rights.h"
#include "features/finance/presentation/fee_setup_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

FinanceEntryPage::FinanceEntryPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"financePage"_s);
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        m_schoolId = schoolId;
        render();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        render();
    });
}

void FinanceEntryPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

void FinanceEntryPage::render()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The outer layout is made once and kept; later runs only swap the body inside it.
    if (!layout()) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
    }
    // The old body is destroyed only once control is back in the event loop, so it leaves the
    // layout and is hidden first; otherwise it could show together with the new one.
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    QVBoxLayout* column = widgets::fillWithPageColumn(m_body, 1160);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    if (!m_schoolId) {
        auto* none = widgets::makeLabel(texts.financeNoActiveSchool(), theme::TextStyle::bodyLarge, m_body);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    QWidget* content = column->parentWidget();
    column->addWidget(
        new widgets::PageHeader({texts.financeEyebrow(), texts.financeTitle(), u"request_quote"_s, {}}, {}, content));
    auto* card = new QFrame(content);
    card->setObjectName(u"financeFeesCard"_s);
    card->setProperty("card", true);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 16, 24, 16);
    auto* top = new QHBoxLayout;
    auto* title = widgets::makeLabel(texts.financeFeeStructureTitle(), theme::TextStyle::titleMedium, card);
    top->addWidget(title, 1);
    if (managesFees(m_roles)) {
        auto* add = widgets::makeButton(texts.commonAdd(), widgets::ButtonVariant::text, card);
        add->setObjectName(u"financeAddFee"_s);
        widgets::setButtonIcon(add, u"add"_s);
        add->setEnabled(bool(local::powerSyncReady));
        // The school is read at the click, not captured when the button was made. An empty m_push
        // makes the click do nothing; otherwise the callback takes ownership of the new page.
        connect(add, &QPushButton::clicked, this, [this] {
            if (m_schoolId && m_push)
                m_push(std::make_unique<FeeSetupPage>(*m_schoolId));
        });
        top->addWidget(add);
    }
    cardColumn->addLayout(top);
    auto* hint = widgets::makeLabel(texts.financeFeeScopeHint(), theme::TextStyle::bodySmall, card);
    hint->setWordWrap(true);
    widgets::setTone(hint, widgets::Tone::muted);
    cardColumn->addWidget(hint);
    column->addWidget(card);
    column->addStretch(1);
}

} // namespace quillora::finance

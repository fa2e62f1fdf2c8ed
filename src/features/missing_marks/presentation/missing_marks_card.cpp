/*
 * Shows a clickable count of class subjects that lack marks, and hides itself when there is
 * nothing to tell. Two watches feed the member's roles and person id into follow(), which works
 * out the scope and keeps one further watch on that scope's rows. Those rows go to present(),
 * which fills the labels and decides whether the card is seen. A click hands the current scope to
 * the callback given at construction.
 */
#include "features/missing_marks/presentation/missing_marks_card.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/auth/presentation/current_person.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::missing_marks {

MissingMarksCard::MissingMarksCard(QString schoolId, Open open, QWidget* parent)
    : QFrame(parent)
    , m_schoolId(std::move(schoolId))
    , m_open(std::move(open))
{
    setObjectName(u"missingMarksCard"_s);
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    m_icon = new widgets::IconView(u"rule"_s, 28, theme::ColorRole::primary, this);
    m_icon->setObjectName(u"missingMarksCardIcon"_s);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = widgets::makeLabel(&widgets::UiTexts::missingTitle, theme::TextStyle::titleMedium, this);
    title->setObjectName(u"missingMarksCardTitle"_s);
    column->addWidget(title);
    m_count = widgets::makeLabel(QString(), theme::TextStyle::bodyMedium, this);
    m_count->setObjectName(u"missingMarksCardCount"_s);
    m_count->setWordWrap(true);
    column->addWidget(m_count);
    m_locked = widgets::makeLabel(QString(), theme::TextStyle::bodyMedium, this);
    m_locked->setObjectName(u"missingMarksCardLocked"_s);
    m_locked->setWordWrap(true);
    widgets::setTone(m_locked, widgets::Tone::error);
    column->addWidget(m_locked);
    row->addLayout(column, 1);
    // Hidden from the start; present() is the one place that shows the card, once it has rows.
    setVisible(false);

    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        follow();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& person) {
        // A person id that is still loading or failed counts as none, which leaves a member who
        // needs it without a scope and the card hidden.
        m_personId = person.hasValue() ? person.value() : std::nullopt;
        follow();
    });
}

// Runs after a change of roles or person id, in whichever order they arrive, and swaps the rows
// watch when the scope differs.
void MissingMarksCard::follow()
{
    const std::optional<MissingMarksScope> scope
        = showsMissingMarksCard(m_roles) ? missingMarksScopeFor(m_schoolId, m_roles, m_personId) : std::nullopt;
    // An unchanged scope keeps its watch, so a role change that makes no difference does not hide
    // the card or start over. The second half lets a scope through that has no watch yet.
    if (scope == m_scope && (m_watch || !scope))
        return;
    m_scope = scope;
    delete m_watch;
    m_watch = nullptr;
    // Hidden before the new watch is made, so that a present() called while it is being set up is
    // not undone.
    setVisible(false);
    if (m_scope)
        m_watch = state::watch(this, missingMarksProvider(*m_scope),
            [this](const state::AsyncValue<std::optional<QList<MissingMarksRow>>>& rows) { present(rows); });
}

void MissingMarksCard::present(const state::AsyncValue<std::optional<QList<MissingMarksRow>>>& rows)
{
    // Two layers can be empty: the async value while nothing has loaded, and the optional inside
    // it when the school has no current term. Both end as a null list.
    const QList<MissingMarksRow>* list = rows.hasValue() && rows.value() ? &*rows.value() : nullptr;
    if (!list || list->isEmpty()) {
        setVisible(false);
        return;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    const auto locked = std::count_if(list->begin(), list->end(),
        [](const MissingMarksRow& row) { return row.state == reportcards::EntryState::closed; });
    // One locked row is enough to change the colour. With 5 rows of which 2 are closed, the count
    // line gets 5, the locked line gets 2 and the icon turns to the error colour.
    m_icon->setColor(locked > 0 ? theme::ColorRole::error : theme::ColorRole::primary);
    m_count->setText(texts.missingMarksCardCount(list->size()));
    m_locked->setText(locked > 0 ? texts.missingMarksCardLocked(qlonglong(locked)) : QString());
    m_locked->setVisible(locked > 0);
    setVisible(true);
}

void MissingMarksCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The release must fall inside the card, so a press dragged off it opens nothing. The scope is
    // checked too, since it is none until follow() finds one.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open && m_scope)
        m_open(*m_scope);
}

} // namespace quillora::missing_marks

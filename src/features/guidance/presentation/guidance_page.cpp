/*
 * Shows the guidance section for whoever is signed in and rebuilds it as that changes. The watch
 * on the auth state stores school, user and rights; when one of them differs, follow() restarts
 * the caseload watch, drops the assignment panel and calls render(), which builds the body. A new
 * caseload goes through showCaseload() alone and a language change through render() alone, so the
 * panel outlives both. Clicking a tile leads to openPupil(), which starts the notes sheet with the
 * stored school and user.
 */
#include "features/guidance/presentation/guidance_page.h"

#include "core/async/run.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/guidance/presentation/assignments_panel.h"
#include "features/guidance/presentation/caseload_tile.h"
#include "features/guidance/presentation/guidance_providers.h"
#include "features/guidance/presentation/notes_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::guidance {

namespace {

QWidget* emptyCaseloadCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"guidanceNoClasses"_s);
    card->setProperty("card", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(
        new widgets::IconView(u"support_agent"_s, 40, theme::ColorRole::onSurfaceVariant, card), 0, Qt::AlignHCenter);
    auto* title
        = widgets::makeLabel(&widgets::UiTexts::guidanceNoClassesAssignedTitle, theme::TextStyle::titleMedium, card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* body
        = widgets::makeLabel(&widgets::UiTexts::guidanceNoClassesAssignedBody, theme::TextStyle::bodyMedium, card);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    widgets::setTone(body, widgets::Tone::muted);
    column->addWidget(body);
    return card;
}

// The caller passes null while the caseload is loading or has failed; then, as for an empty list,
// the summary chip is left out. Three pupils in classes A, A and B give 2 classes and 3 pupils.
QWidget* caseloadHeader(const QList<CaseStudent>* caseload, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* title = widgets::makeLabel(&widgets::UiTexts::guidanceMyCaseload, theme::TextStyle::titleMedium, header);
    title->setObjectName(u"guidanceMyCaseload"_s);
    row->addWidget(title, 1);
    if (caseload && !caseload->isEmpty()) {
        const QString summary = widgets::uiTexts().guidanceCaseloadSummary(
            caseloadClassCount(*caseload), QString::number(caseload->size()));
        auto* chip = new widgets::Chip({summary, u"group"_s, {}, {}}, header);
        chip->setObjectName(u"guidanceCaseloadSummary"_s);
        row->addWidget(chip);
    }
    return header;
}

} // namespace

GuidancePage::GuidancePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"guidancePage"_s);
    m_column = widgets::fillWithPageColumn(this, 820);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(0);
    // The stretch stays last: the body goes in at 0 and the panel at 1, both ahead of it, so spare
    // height collects at the bottom.
    m_column->addStretch(1);
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) {
        const auth::Authenticated* user = state.authenticated();
        const std::optional<QString> schoolId = user ? user->activeSchoolId : std::nullopt;
        const QString userId = user ? user->userId : QString();
        const GuidanceRights rights = GuidanceRights::of(auth::activeRolesOf(state));
        // Compared before the members are overwritten. The test on m_body makes the first call
        // draw the page even when nobody is signed in: no school, an empty user id and no rights
        // equal the members' defaults, so nothing else would count as a change.
        const bool changed = schoolId != m_schoolId || userId != m_userId || rights.leadership != m_rights.leadership
            || rights.counselor != m_rights.counselor || !m_body;
        m_schoolId = schoolId;
        m_userId = userId;
        m_rights = rights;
        if (changed)
            follow();
    });
    widgets::followLanguage(this, [this, first = true]() mutable {
        if (!std::exchange(first, false))
            render();
    });
}

GuidancePage::~GuidancePage() = default;

void GuidancePage::follow()
{
    // The old watch goes before a new one starts, and the old caseload is cleared, so that one
    // account's pupils are not shown to the next.
    delete m_watch;
    m_watch = nullptr;
    m_caseload = {};
    // The panel keeps the school id it was built with, so it cannot be reused. The QPointer turns
    // null, and render() makes a fresh panel if leadership rights remain.
    delete m_panel;
    if (m_schoolId && m_rights.counselor) {
        m_watch = state::watch(
            this, caseloadProvider(m_userId), [this](const state::AsyncValue<QList<CaseStudent>>& caseload) {
                m_caseload = caseload;
                // The box is null until render() has made it; a caseload that comes earlier is
                // only stored, and render() then shows it.
                if (m_caseloadBox)
                    showCaseload();
            });
    }
    render();
}

void GuidancePage::render()
{
    widgets::retireWidget(m_body);
    // Both lie inside the retired body, so they must not be used again.
    m_caseloadBox = nullptr;
    m_caseloadBody = nullptr;
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"guidanceBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);
    if (!m_schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::guidanceNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"guidanceNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    column->addWidget(new widgets::PageHeader(
        {&widgets::UiTexts::guidanceSupportEyebrow, &widgets::UiTexts::navGuidance, u"support_agent"_s, {}}, {}, body));
    if (m_rights.counselor) {
        m_caseloadBox = new QVBoxLayout;
        column->addLayout(m_caseloadBox);
        column->addSpacing(32);
        showCaseload();
    }
    // A render for a new language keeps the existing panel, and with it the user's picks. Someone
    // with both rights gets the caseload above the panel.
    if (m_rights.leadership && !m_panel) {
        m_panel = new AssignmentsPanel(*m_schoolId, m_column->parentWidget());
        m_column->insertWidget(1, m_panel);
    }
}

void GuidancePage::showCaseload()
{
    widgets::retireWidget(m_caseloadBody);
    auto* box = new QWidget(m_body);
    box->setObjectName(u"guidanceCaseload"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_caseloadBody = box;
    m_caseloadBox->addWidget(box);
    const QList<CaseStudent>* caseload = m_caseload.valueOrNull();
    // Null on error, so that no figures stand beside the error text even if earlier pupils are
    // still held.
    column->addWidget(caseloadHeader(m_caseload.hasError() ? nullptr : caseload, box));
    if (m_caseload.hasError()) {
        auto* error = widgets::makeLabel(m_caseload.errorMessage(), theme::TextStyle::bodyMedium, box);
        error->setWordWrap(true);
        column->addWidget(error);
    } else if (!caseload) {
        column->addWidget(new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, box), 0, Qt::AlignHCenter);
    } else if (caseload->isEmpty()) {
        column->addWidget(emptyCaseloadCard(box));
    } else {
        // The tile's callback copies the pupil, as the next delivery replaces the list walked
        // here.
        for (const CaseStudent& pupil : *caseload)
            column->addWidget(new CaseloadTile(
                pupil, [this, pupil] { openPupil(pupil); }, box));
    }
}

void GuidancePage::openPupil(const CaseStudent& pupil)
{
    if (!m_schoolId)
        return;
    async::run(openNotesSheet(this, pupil, *m_schoolId, m_userId), u"wellbeing notes"_s);
}

} // namespace quillora::guidance

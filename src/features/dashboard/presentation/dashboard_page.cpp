/*
 * Builds the dashboard from the sign-in state and replaces its whole content when something it
 * depends on changes. Changes of sign-in, window shape and language all lead to rebuild, which
 * gathers the user's data into Shown and sums it up in a signature string. If that signature is
 * already on screen, nothing happens; otherwise the old content is deleted, and the greeting, the
 * counts and the cards are made anew, each card by buildCard. A new display name takes a shorter
 * way and only rewrites the greeting label.
 */
#include "features/dashboard/presentation/dashboard_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "features/academics/presentation/calendar_summary.h"
#include "features/academics/presentation/school_calendar_page.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/dashboard/presentation/identity_cards.h"
#include "features/dashboard/presentation/summary_cards.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/school_brand.h"
#include "features/home/presentation/section_pages.h"
#include "features/missing_marks/presentation/missing_marks_card.h"
#include "features/missing_marks/presentation/missing_marks_page.h"
#include "features/sync_status/presentation/sync_status_panel.h"

#include <QEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

// What the page derives from the sign-in state.
struct DashboardPage::Shown {
    QString userId;
    std::optional<auth::SchoolMembership> membership;
    DashboardViewer viewer;
    // The allowed sections as a set, from which both the count row and the shortcut grid choose
    // theirs.
    QSet<home::AppSection> allowed;
    // Filled only when viewer.handoverHeld is true, otherwise an empty object.
    QJsonObject handover;
};

namespace {

bool heldHandover(const std::optional<QJsonObject>& result)
{
    // A missing key, a null and an empty string all convert to an empty string and count as not
    // held; a code stored as a number converts to text and counts as held.
    return result && !result->value(u"principal_staff_code"_s).toVariant().toString().isEmpty();
}

} // namespace

DashboardPage::DashboardPage(Navigate navigate, Push push, QWidget* parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_push(std::move(push))
{
    setObjectName(u"dashboardPage"_s);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState&) { rebuild(); });
    state::watch(this, auth::userDisplayNameProvider, [this](const QString& name) {
        // The pointer is null before the first build and on a page without a greeting; the name is
        // then picked up by the next rebuild that makes one.
        if (m_greeting)
            m_greeting->setText(widgets::uiTexts().dashboardWelcome(name));
    });
}

void DashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_mobile is empty until the first build, and an empty optional differs from both true and
    // false, so the first resize builds the page if nothing has yet.
    if (m_mobile != adaptive::AdaptiveScreen::isMobile(this))
        rebuild();
}

void DashboardPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The signature does not contain the language. Without clearing it, rebuild would find it
        // unchanged and leave the old texts standing.
        m_signature.clear();
        rebuild();
    }
    QWidget::changeEvent(event);
}

void DashboardPage::rebuild()
{
    state::ProviderScope& scope = state::scopeFor(this);
    const auth::QuilloraAuthState signIn = scope.read(auth::authControllerProvider);
    const auth::Authenticated* user = signIn.authenticated();
    const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
    Shown shown;
    QString signature = mobile ? u"m"_s : u"w"_s;
    // A user with a platform role skips this block and, like a signed-out one, ends with an empty
    // page.
    if (user && !user->platformRole) {
        shown.userId = user->userId;
        shown.membership = user->activeMembership();
        const std::optional<QJsonObject>& result = auth::authControllerProvider.notifier(scope).registrationResult();
        shown.viewer = {shown.membership ? shown.membership->roles : QStringList(), user->accountKind,
            shown.membership.has_value(), heldHandover(result)};
        if (shown.viewer.handoverHeld)
            shown.handover = *result;
        const QList<home::AppSection> allowed = home::allowedSections(shown.viewer.roles, user->accountKind);
        shown.allowed = QSet<home::AppSection>(allowed.begin(), allowed.end());
        // For a wide window, user u1, school s1, roles a and b, no account kind and no handover
        // this gives "wu1|s1|a,b||{}". Changes are noticed through this string alone, so a new
        // value that the page should follow has to be added here.
        signature += user->userId + u'|' + (shown.membership ? shown.membership->schoolId : QString()) + u'|'
            + shown.viewer.roles.join(u',') + u'|' + user->accountKind.value_or(QString()) + u'|'
            + QString::fromUtf8(QJsonDocument(shown.handover).toJson(QJsonDocument::Compact));
    } else if (user) {
        signature += u"platform"_s;
    }
    // The computed signature starts with "m" or "w" and so is never empty, which is why a cleared
    // m_signature always forces a build.
    if (signature == m_signature && m_content)
        return;
    m_signature = signature;
    m_mobile = mobile;
    // Deletes the old widgets at once, and the QPointers to the greeting and the count row become
    // null with them. For this reason rebuild must not be called directly from an event handler of
    // a widget inside the content.
    delete m_content;
    m_cards.clear();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    // The empty content widget stays in place, so the next call with the same signature returns
    // early.
    if (!user || user->platformRole)
        return;

    const widgets::UiTexts& ui = widgets::uiTexts();
    const QString title = home::roleTitle(ui, shown.viewer.roles, user->accountKind);
    QVBoxLayout* column = widgets::fillWithPageColumn(m_content, 1160);
    column->setContentsMargins(mobile ? 16 : 24, mobile ? 16 : 24, mobile ? 16 : 24, mobile ? 72 : 24);
    column->setSpacing(mobile ? 16 : 24);

    auto* head = new QFrame(m_content);
    head->setObjectName(u"dashboardGreeting"_s);
    if (mobile)
        head->setProperty("accentCard", true);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(mobile ? 16 : 0, mobile ? 16 : 0, mobile ? 16 : 0, mobile ? 16 : 0);
    headColumn->setSpacing(8);
    headColumn->addWidget(new home::RoleBadge(title, head), 0, Qt::AlignLeft);
    // The name is only read here; later changes arrive through the watch set up in the
    // constructor.
    m_greeting = widgets::makeLabel(ui.dashboardWelcome(scope.read(auth::userDisplayNameProvider)),
        mobile ? theme::TextStyle::headlineSmall : theme::TextStyle::headlineMedium, head);
    m_greeting->setObjectName(u"dashboardWelcome"_s);
    m_greeting->setWordWrap(true);
    widgets::setBold(m_greeting);
    headColumn->addWidget(m_greeting);
    if (shown.membership) {
        auto* school = widgets::makeLabel(shown.membership->name, theme::TextStyle::titleMedium, head);
        school->setObjectName(u"active_school_name"_s);
        school->setWordWrap(true);
        widgets::setTone(school, widgets::Tone::primary);
        headColumn->addWidget(school);
    }
    column->addWidget(head);

    m_countRow = nullptr;
    // showsCountRow is true only with a membership, which makes the dereference below valid.
    if (showsCountRow(shown.viewer)) {
        m_countRow = new CountRow(shown.membership->schoolId, shown.allowed, m_navigate, m_content);
        column->addWidget(m_countRow);
        if (!mobile) {
            auto* manage
                = widgets::makeLabel(&widgets::UiTexts::dashboardManage, theme::TextStyle::titleLarge, m_content);
            manage->setObjectName(u"dashboardManageHeading"_s);
            column->addWidget(manage);
            column->addWidget(makeManageGrid(shown.allowed, m_navigate, m_content));
        }
    }
    m_cards = dashboardCards(shown.viewer);
    // A card for which buildCard returns null is left out of the column but still listed in
    // m_cards.
    for (const DashboardCard card : m_cards)
        if (QWidget* built = buildCard(card, shown, m_content))
            column->addWidget(built);
    // Takes up the spare height, so that the cards stay at the top instead of being spread out.
    column->addStretch(1);
}

QWidget* DashboardPage::buildCard(DashboardCard card, const Shown& shown, QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    // Empty without a membership. The cards that dereference it are those dashboardCards lists for
    // members only, so a new card that needs a school must be listed under the same condition.
    const std::optional<QString> schoolId = shown.membership ? std::optional(shown.membership->schoolId) : std::nullopt;
    // The callbacks below capture this copy rather than the page. If it is empty, they do nothing.
    const Push push = m_push;
    switch (card) {
    case DashboardCard::principalHandover:
        return new HandoverCard(
            shown.handover,
            [this] {
                // The card goes with the page's next build, after the click that asked for it has ended.
                auth::authControllerProvider.notifier(state::scopeFor(this)).clearRegistrationResult();
                // Clearing the result empties the handover part of the signature, so the queued
                // rebuild sees a difference and drops the card. With the page as context object,
                // Qt discards the call if the page is destroyed first.
                QMetaObject::invokeMethod(
                    this, [this] { rebuild(); }, Qt::QueuedConnection);
            },
            parent);
    case DashboardCard::organisationAccount:
        return makeOrganisationCard(parent);
    case DashboardCard::studentRecord:
        return makeStudentRecordCard([navigate = m_navigate] { navigate(home::AppSection::myRecord); }, parent);
    case DashboardCard::mySubjects:
        return makeMySubjectsCard(parent);
    case DashboardCard::children:
        return new ChildrenCard(
            shown.userId, [](const QString&, const QString&) {}, parent);
    case DashboardCard::discipline:
        return makeDisciplineCard(schoolId, m_navigate, parent);
    case DashboardCard::guidance:
        return makeGuidanceCard(m_navigate, parent);
    case DashboardCard::scholarships:
        return makeScholarshipsCard(m_navigate, parent);
    case DashboardCard::missingMarks:
        return new missing_marks::MissingMarksCard(
            *schoolId,
            [push](const missing_marks::MissingMarksScope& scope) {
                if (push)
                    push(std::make_unique<missing_marks::MissingMarksPage>(scope));
            },
            parent);
    case DashboardCard::calendar: {
        auto* section = new SectionCard(ui.calendarTitle(), u"event"_s, parent);
        section->setObjectName(u"calendarCard"_s);
        section->body()->addWidget(new academics::CalendarSummary(
            *schoolId,
            [push](const QString& id) {
                if (push)
                    push(std::make_unique<academics::SchoolCalendarPage>(id));
            },
            section));
        return section;
    }
    case DashboardCard::activeSchool:
        return new SchoolCard(
            *schoolId, shown.membership->name, shown.membership->schoolCode, shown.membership->roles, parent);
    case DashboardCard::noSchool:
        return makeNoSchoolCard(parent);
    case DashboardCard::offlineSync: {
        auto* section = new SectionCard(ui.dashboardOfflineSync(), u"cloud_sync"_s, parent);
        section->setObjectName(u"offlineSyncCard"_s);
        section->body()->addWidget(new sync_status::SyncStatusPanel(section));
        return section;
    }
    }
    // Every card returns from the switch. It has no default, so that compilers can warn when a new
    // card is added without a case.
    return nullptr;
}

void registerDashboardPage()
{
    // Only a factory is registered here; each call of it makes a new page with the callbacks of
    // the context it is given.
    home::registerSectionPage(home::AppSection::dashboard, [](const home::SectionPageContext& context) {
        return std::make_unique<DashboardPage>(context.navigate, context.push);
    });
}

} // namespace quillora::dashboard

#include "features/home/presentation/home_shell.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/data/shell_preferences.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/app_bottom_nav.h"
#include "features/home/presentation/mobile_shell.h"
#include "features/home/presentation/nav_drawer.h"
#include "features/home/presentation/section_grid.h"
#include "features/home/presentation/section_pages.h"
#include "features/home/presentation/shell_notices.h"
#include "features/home/presentation/side_nav.h"
#include "features/home/presentation/top_bar.h"
#include "features/school/data/school_repository.h"
#include "features/sync_status/presentation/connection_banner.h"
#include "features/sync_status/presentation/sync_failure_banner.h"
#include "features/updates/presentation/update_banner.h"
#include "l10n/catalogues.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

Q_LOGGING_CATEGORY(homeLog, "quillora.home")

using namespace std::chrono_literals;

QCoro::Task<> callRecordActivity(std::shared_ptr<session::BackendClient> client)
{
    if (!client)
        co_return;
    const session::TableQuery call = client->rpc(u"record_activity"_s);
    co_await call.execute();
}

std::function<int(state::Ref&)>& unreadSource()
{
    static std::function<int(state::Ref&)> source;
    return source;
}

NavItem sectionItem(AppSection section, const l10n::AppLocalizations& texts)
{
    return {sectionIcon(section), localizedLabel(section, texts), sectionSelectedIcon(section)};
}

NavItem platformItem(PlatformSection section)
{
    return {platformIcon(section), platformLabel(section), platformSelectedIcon(section)};
}

QWidget* verticalDivider()
{
    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::themeColor(theme::ColorRole::outlineVariant));
    line->setPalette(palette);
    return line;
}

// The element keys that tell pages of the same kind apart (the four tabs of the academia page).
QString pageKeyOf(AppSection section)
{
    switch (section) {
    case AppSection::staff:
        return u"staff-all"_s;
    case AppSection::academiaClass:
        return u"ac-classes"_s;
    case AppSection::academiaDepartment:
        return u"ac-department"_s;
    case AppSection::academiaSubclass:
        return u"ac-subclass"_s;
    case AppSection::academiaSubjects:
        return u"ac-subjects"_s;
    default:
        return {};
    }
}

// A page that throws while it is built shows the crash screen in its place and is reported, instead of the
// error leaving the slot that rebuilt the shell.
std::unique_ptr<QWidget> builtOrCrashScreen(const std::function<std::unique_ptr<QWidget>()>& build)
{
    try {
        return build();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        async::reportError(error, u"section page"_s);
        return std::make_unique<widgets::AppCrashScreen>(async::describeException(error));
    }
}

} // namespace

const state::Provider<std::function<QCoro::Task<>()>> recordActivityProvider
    = state::provider<std::function<QCoro::Task<>()>>(
        [](state::Ref& ref) -> std::function<QCoro::Task<>()> {
            std::shared_ptr<session::BackendClient> client;
            try {
                client = ref.read(session::backendClientProvider);
            } catch (...) {
                // Without a backend client there is nothing to record.
            }
            return [client] { return callRecordActivity(client); };
        },
        state::keepAlive);

const state::Provider<int> shellUnreadTotalProvider = state::provider<int>([](state::Ref& ref) {
    const auto& source = unreadSource();
    return source ? source(ref) : 0;
});

void setUnreadTotalSource(std::function<int(state::Ref&)> source)
{
    unreadSource() = std::move(source);
}

struct HomeShell::Derived {
    const auth::Authenticated* user = nullptr;
    QStringList roles;
    bool isOperator = false;
    QString platformRole;
    QList<AppSection> allowed;
    QList<AppSection> ordered;
    AppSection shown = AppSection::dashboard;
    QList<NavItem> items;
    int selected = -1;
    bool mobile = false;
    int width = 0;
};

HomeShell::HomeShell(QWidget* parent)
    : QWidget(parent)
    , m_exit([] { QCoreApplication::quit(); })
    , m_layout(new QVBoxLayout(this))
    , m_snack(new widgets::SnackBar(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(u"home_shell"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_stack->setObjectName(u"section_stack"_s);
    m_stack->hide();
    m_texts = l10n::l10nFor();
    m_windowSize = window()->size();

    state::ProviderScope& scope = state::scopeFor(this);
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        m_texts = std::shared_ptr<const l10n::AppLocalizations>(l10n::lookupAppLocalizations(locale));
        rebuild();
    });
    state::watch(this, shellUnreadTotalProvider, [this](const int& unread) {
        m_unread = unread;
        rebuild();
    });
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) { onAuth(state); });
    m_foldRequests = scope.listen(sidebarFoldRequest, [this](const std::optional<bool>& fold) {
        if (fold)
            setCollapsed(*fold);
    });
    new adaptive::WindowSizeWatch(this, [this](QSize size) { onWindowSize(size); });
    loadPreference();

    // Once per shell: the user's activity, without waiting and without a word when it fails.
    std::function<QCoro::Task<>()> record;
    try {
        record = scope.read(recordActivityProvider);
    } catch (...) {
    }
    if (record)
        async::run(
            [record]() -> QCoro::Task<> {
                try {
                    QCoro::Task<> call = record();
                    co_await std::move(call);
                } catch (...) {
                }
            },
            u"record activity"_s);
}

HomeShell::~HomeShell() = default;

std::shared_ptr<ShellPreferenceStore> HomeShell::preferenceStore() const
{
    try {
        return state::scopeFor(this).read(shellPreferenceStoreProvider);
    } catch (...) {
        return nullptr; // no store: the width rule stays in force
    }
}

void HomeShell::loadPreference()
{
    const std::shared_ptr<ShellPreferenceStore> store = preferenceStore();
    if (!store)
        return;
    async::run(
        [self = QPointer<HomeShell>(this), store]() -> QCoro::Task<> {
            std::optional<bool> stored;
            try {
                QCoro::Task<std::optional<bool>> read = store->readSidebarCollapsed();
                stored = co_await std::move(read);
            } catch (...) {
                co_return;
            }
            if (self && stored)
                self->setCollapsed(*stored);
        },
        u"sidebar preference"_s);
}

void HomeShell::onAuth(const auth::QuilloraAuthState& state)
{
    m_auth = state;
    const auth::Authenticated* user = state.authenticated();
    const std::optional<QString> school = user && !user->platformRole ? user->activeSchoolId : std::optional<QString>();
    watchSchool(school);
    rebuild();
}

void HomeShell::watchSchool(const std::optional<QString>& schoolId)
{
    if (schoolId == m_schoolId && (m_schoolWatch || !schoolId))
        return;
    m_schoolId = schoolId;
    delete m_schoolWatch;
    m_school = {};
    if (!schoolId)
        return;
    try {
        m_schoolWatch = state::watch(this, school::schoolProvider(*schoolId),
            [this](const state::AsyncValue<std::optional<school::SchoolView>>& value) {
                const bool gated = gateApplies();
                m_school = value;
                if (gateApplies() != gated)
                    rebuild();
            });
    } catch (...) {
        // No school record to be had: the gate does not apply.
    }
}

void HomeShell::onWindowSize(QSize size)
{
    // The frames change only at the widths and shapes that matter to them.
    const auto layoutClass = [this](QSize of) {
        const int width = of.width();
        return QList<bool> {adaptive::AdaptiveScreen::isMobile(this), width >= 600, width >= 840, width >= 1200};
    };
    const bool same = m_frameWidget && layoutClass(size) == layoutClass(m_windowSize);
    m_windowSize = size;
    if (!same)
        rebuild();
}

bool HomeShell::gateApplies() const
{
    const std::optional<school::SchoolView>* school = m_school.valueOrNull();
    return m_schoolId && !m_school.hasError() && school && school->has_value() && !(*school)->isVerified();
}

void HomeShell::setCollapsed(std::optional<bool> collapsed)
{
    m_collapsed = collapsed;
    rebuild();
}

void HomeShell::toggleSidebar(bool collapsed)
{
    setCollapsed(collapsed);
    const std::shared_ptr<ShellPreferenceStore> store = preferenceStore();
    if (!store)
        return;
    async::run(
        [store, collapsed]() -> QCoro::Task<> {
            try {
                QCoro::Task<> write = store->writeSidebarCollapsed(collapsed);
                co_await std::move(write);
            } catch (...) {
            }
        },
        u"sidebar preference"_s);
}

AppSection HomeShell::shownSection() const
{
    return derive().shown;
}

HomeShell::Derived HomeShell::derive() const
{
    Derived d;
    d.width = m_windowSize.width();
    d.mobile = adaptive::AdaptiveScreen::isMobile(this);
    d.user = m_auth ? m_auth->authenticated() : nullptr;
    if (!d.user)
        return d;
    d.roles = auth::activeRolesOf(*m_auth);
    d.isOperator = d.user->platformRole.has_value();
    d.platformRole = d.user->platformRole.value_or(QString());
    d.allowed = allowedSections(d.roles, d.user->accountKind);
    d.ordered = orderedSections(d.roles, d.user->accountKind);
    d.shown = d.allowed.contains(m_current) ? m_current : AppSection::dashboard;
    if (d.isOperator) {
        for (PlatformSection section : allPlatformSections())
            d.items.append(platformItem(section));
        d.selected = int(allPlatformSections().indexOf(m_platformSection));
    } else {
        for (AppSection section : d.allowed)
            d.items.append(sectionItem(section, *m_texts));
        d.selected = int(d.allowed.indexOf(d.shown));
    }
    return d;
}

void HomeShell::goTo(AppSection section)
{
    if (section == m_current)
        return;
    m_history.append(m_current);
    m_current = section;
    rebuild();
}

void HomeShell::selectPosition(int position)
{
    const Derived d = derive();
    if (d.isOperator) {
        if (position >= 0 && position < allPlatformSections().size())
            m_platformSection = allPlatformSections().at(position);
        m_operatorProfile = false;
    } else if (position >= 0 && position < d.allowed.size()) {
        m_current = d.allowed.at(position);
    }
    rebuild();
}

bool HomeShell::handleBack()
{
    if (m_frame == Frame::loading || m_frame == Frame::verification)
        return false;
    if (m_stack->count() > 1) {
        QWidget* top = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(top);
        top->deleteLater();
        return true;
    }
    if (m_operatorProfile) {
        m_operatorProfile = false;
        rebuild();
        return true;
    }
    if (!m_history.isEmpty()) {
        m_current = m_history.takeLast();
        rebuild();
        return true;
    }
    const QDateTime now = async::clock().now();
    if (m_lastBack && m_lastBack->msecsTo(now) <= 2000)
        return false;
    m_lastBack = now;
    m_snack->showMessage(m_texts->homeBackAgainToExit(), 2s);
    return true;
}

void HomeShell::requestBack()
{
    if (!handleBack() && m_exit)
        m_exit();
}

bool HomeShell::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Back || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            requestBack();
            return true;
        }
    }
    return QWidget::event(event);
}

void HomeShell::changeEvent(QEvent* event)
{
    // Colours set on labels follow a new theme through a rebuild, once the theme is in place.
    if (event->type() == QEvent::PaletteChange && !m_themeRebuildQueued) {
        m_themeRebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_themeRebuildQueued = false;
            rebuild();
        });
    }
    QWidget::changeEvent(event);
}

void HomeShell::showEvent(QShowEvent* event)
{
    if (m_frameWidget)
        m_frameWidget->show();
    QWidget::showEvent(event);
}

void HomeShell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

AppBottomNav* HomeShell::bottomNav() const
{
    return m_bottom;
}

QWidget* HomeShell::page() const
{
    return m_stack->currentWidget();
}

void HomeShell::clearFrame()
{
    if (m_frameWidget) {
        // The section stack outlives the frame that showed it.
        m_stack->hide();
        m_stack->setParent(this);
        m_layout->removeWidget(m_frameWidget);
        m_frameWidget->hide();
        m_frameWidget->deleteLater();
    }
    m_frameWidget = nullptr;
    m_topBar = nullptr;
    m_sideNav = nullptr;
    m_bottom = nullptr;
    m_drawer = nullptr;
    m_mobile = nullptr;
}

void HomeShell::rebuild()
{
    if (!m_texts)
        return;
    clearFrame();
    build();
    tellFrame();
    m_layout->addWidget(m_frameWidget);
    m_frameWidget->setVisible(isVisible());
    m_snack->raise();
}

void HomeShell::build()
{
    const Derived d = derive();
    if (!d.user) {
        m_frame = Frame::loading;
        m_frameWidget = new widgets::AppLoading(48, this);
        return;
    }
    if (!d.isOperator && gateApplies()) {
        m_frame = Frame::verification;
        m_frameWidget = buildVerificationFrame(*d.user);
        return;
    }
    ensurePage(d);
    if (d.mobile) {
        m_frame = Frame::mobile;
        m_frameWidget = d.isOperator ? buildPlatformMobileFrame(d) : buildMobileFrame(d);
        return;
    }
    m_frame = d.width >= 840 ? Frame::wide : Frame::narrow;
    m_frameWidget = buildDesktopFrame(d, m_frame == Frame::wide);
}

void HomeShell::tellFrame()
{
    static const char* const names[] = {"loading", "verification", "mobile", "narrow", "wide"};
    QString told = u"Home shell: "_s + QLatin1String(names[int(m_frame)]) + u" frame"_s;
    if (m_frame == Frame::mobile || m_frame == Frame::narrow || m_frame == Frame::wide) {
        const Derived d = derive();
        QStringList sections;
        for (AppSection section : d.ordered)
            sections << identifier(section);
        if (!d.isOperator)
            told += u", sections "_s + sections.join(u", "_s);
    }
    if (told != std::exchange(m_toldFrame, told))
        qCInfo(homeLog).noquote() << told;
}

QWidget* HomeShell::buildVerificationFrame(const auth::Authenticated& user)
{
    m_pageKey.clear();
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    auto* frame = new QWidget(this);
    frame->setObjectName(u"verification_frame"_s);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TopBarInputs bar;
    bar.user = user;
    bar.windowWidth = m_windowSize.width();
    m_topBar = new TopBar(bar, m_texts, frame);
    column->addWidget(m_topBar);
    const QStringList roles = auth::activeRolesOf(*m_auth);
    QWidget* page = nullptr;
    if (roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s)) {
        SectionPageContext context;
        context.activeSchoolId = user.activeSchoolId;
        const SectionPageFactory verification = shellPartFactory(ShellPart::verificationPage);
        std::unique_ptr<QWidget> made
            = verification ? builtOrCrashScreen([&]() { return verification(context); }) : nullptr;
        page = made ? made.release() : new QWidget;
        if (page->objectName().isEmpty())
            page->setObjectName(u"verification_page"_s);
    } else {
        page = new AwaitingVerificationNotice(*m_texts);
    }
    column->addWidget(page, 1);
    return frame;
}

std::unique_ptr<QWidget> HomeShell::makePage(const Derived& d)
{
    m_pageIsTitle = false;
    const AppSection section = d.shown;
    SectionPageContext context;
    context.navigate = [self = QPointer<HomeShell>(this)](AppSection next) {
        if (self)
            self->goTo(next);
    };
    context.activeSchoolId = d.user->activeSchoolId;
    if (d.user->memberships.size() > 1) {
        const auth::Authenticated user = *d.user;
        const auto texts = m_texts;
        context.schoolSwitcher = [user, texts] { return std::make_unique<SchoolSwitcher>(user, *texts); };
    }
    context.push = [self = QPointer<HomeShell>(this)](std::unique_ptr<QWidget> page) {
        if (!self || !page)
            return;
        self->m_stack->addWidget(page.get());
        self->m_stack->setCurrentWidget(page.release());
    };
    if (section == AppSection::schoolProfile && !d.user->activeSchoolId) {
        auto page = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page.get());
        auto* label = widgets::makeLabel(m_texts->commonNoActiveSchool(), theme::TextStyle::bodyMedium, page.get());
        label->setObjectName(u"no_active_school"_s);
        column->addWidget(label, 0, Qt::AlignCenter);
        return page;
    }
    if (const SectionPageFactory factory = sectionPageFactory(section))
        if (std::unique_ptr<QWidget> page = factory(context)) {
            if (const QString key = pageKeyOf(section); !key.isEmpty())
                page->setObjectName(key);
            return page;
        }
    m_pageIsTitle = true;
    return makeTitlePage(localizedLabel(section, *m_texts));
}

std::unique_ptr<QWidget> HomeShell::makePlatformPage(const Derived& d)
{
    m_pageIsTitle = false;
    if (m_operatorProfile) {
        SectionPageContext context;
        if (const SectionPageFactory profile = sectionPageFactory(AppSection::profile))
            if (std::unique_ptr<QWidget> page = profile(context))
                return page;
        m_pageIsTitle = true;
        return makeTitlePage(m_texts->navProfile());
    }
    PlatformPageContext context;
    context.platformRole = d.platformRole;
    context.superAdmin = d.platformRole == u"super_admin";
    context.open = [self = QPointer<HomeShell>(this)](PlatformSection section) {
        if (!self)
            return;
        self->m_platformSection = section;
        self->rebuild();
    };
    if (const PlatformPageFactory factory = platformPageFactory(m_platformSection))
        if (std::unique_ptr<QWidget> page = factory(context))
            return page;
    m_pageIsTitle = true;
    return makeTitlePage(platformLabel(m_platformSection));
}

void HomeShell::ensurePage(const Derived& d)
{
    // A page stays while its section and school do; a page that shows only its title also follows the language.
    QString key;
    if (d.isOperator)
        key = u"platform:"_s + (m_operatorProfile ? u"profile"_s : platformLabel(m_platformSection));
    else
        key = identifier(d.shown) + u'|' + d.user->activeSchoolId.value_or(QString());
    if (key == m_pageKey && m_stack->count() > 0 && (!m_pageIsTitle || m_pageLocale == m_texts->localeName()))
        return;
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    std::unique_ptr<QWidget> page
        = builtOrCrashScreen([&]() { return d.isOperator ? makePlatformPage(d) : makePage(d); });
    m_stack->addWidget(page.release());
    m_pageKey = key;
    m_pageLocale = m_texts->localeName();
}

QList<QWidget*> HomeShell::syncBanners()
{
    return {new sync_status::ConnectionBanner, new sync_status::SyncFailureBanner};
}

QList<QWidget*> HomeShell::desktopBanners()
{
    QList<QWidget*> banners = syncBanners();
    banners.append(new updates::UpdateBanner);
    return banners;
}

QWidget* HomeShell::contentColumn(QList<QWidget*> banners)
{
    auto* content = new QWidget;
    content->setObjectName(u"shell_content"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* banner : banners)
        column->addWidget(banner);
    column->addWidget(m_stack, 1);
    m_stack->show();
    return content;
}

QWidget* HomeShell::buildDesktopFrame(const Derived& d, bool wide)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(wide ? u"wide_frame"_s : u"narrow_frame"_s);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto profileAction = [self = QPointer<HomeShell>(this), isOperator = d.isOperator] {
        if (!self)
            return;
        if (isOperator) {
            self->m_operatorProfile = true;
            self->rebuild();
        } else {
            self->goTo(AppSection::profile);
        }
    };
    TopBarInputs bar;
    bar.user = *d.user;
    if (!d.isOperator)
        bar.navigate = [self = QPointer<HomeShell>(this)](AppSection section) {
            if (self)
                self->goTo(section);
        };
    bar.profileAction = profileAction;
    bar.operatorBar = d.isOperator;
    bar.windowWidth = d.width;
    m_topBar = new TopBar(bar, m_texts, frame);
    column->addWidget(m_topBar);
    column->addWidget(widgets::makeDivider(frame));
    QWidget* content = contentColumn(desktopBanners());

    if (wide) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sideNav = new SideNav(frame);
        SideNavInputs inputs;
        inputs.items = d.items;
        inputs.selectedIndex = d.selected;
        inputs.collapsed = m_collapsed.value_or(d.width < 1200);
        inputs.foldGroupLabel = m_texts->navGroupAcademia();
        inputs.foldGroupIcon = u"insights"_s;
        inputs.collapseText = m_texts->navCollapse();
        inputs.expandText = m_texts->navExpand();
        if (d.isOperator) {
            for (int i = 0; i < d.items.size(); ++i)
                inputs.rows.append(SideNavRow {std::nullopt, i});
        } else {
            for (const SidebarRow& row : sidebarRows(d.allowed, *m_texts))
                inputs.rows.append(row.heading ? SideNavRow {row.heading, std::nullopt}
                                               : SideNavRow {std::nullopt, int(d.allowed.indexOf(*row.section))});
            for (int i = 0; i < d.allowed.size(); ++i)
                if (isAcademiaSection(d.allowed.at(i)))
                    inputs.foldGroup.append(i);
            inputs.messagesIndex = int(d.allowed.indexOf(AppSection::messages));
            inputs.unreadCount = m_unread;
        }
        m_sideNav->setOpenFlag(m_foldOpen);
        m_sideNav->setInputs(std::move(inputs));
        connect(m_sideNav, &SideNav::openFlagChanged, this, [this](bool open) { m_foldOpen = open; });
        connect(m_sideNav, &SideNav::sectionSelected, this, &HomeShell::selectPosition);
        connect(m_sideNav, &SideNav::toggleRequested, this, &HomeShell::toggleSidebar);
        row->addWidget(m_sideNav);
        row->addWidget(verticalDivider());
        row->addWidget(content, 1);
        column->addLayout(row, 1);
        return frame;
    }

    column->addWidget(content, 1);
    m_bottom = new AppBottomNav(frame);
    BottomNavInputs bottom;
    bottom.menuLabel = m_texts->commonMenu();
    bottom.messagesLabel = m_texts->navMessages();
    bottom.profileLabel = m_texts->navProfile();
    QList<AppSection> barSections;
    QList<PlatformSection> tabs;
    if (d.isOperator) {
        tabs = platformTabsFor(d.platformRole);
        for (PlatformSection tab : tabs)
            bottom.tabs.append(platformItem(tab));
        const qsizetype at = tabs.indexOf(m_platformSection);
        bottom.selectedSlot = m_operatorProfile ? int(tabs.size()) + 1 : at >= 0 ? int(at) + 1 : 0;
        bottom.withMessages = false;
    } else {
        barSections = mobileBarSections(d.ordered);
        for (AppSection section : barSections)
            bottom.tabs.append(sectionItem(section, *m_texts));
        bottom.selectedSlot = bandSelection(d.shown, barSections);
        bottom.unreadCount = m_unread;
    }
    m_bottom->setInputs(std::move(bottom));
    column->addWidget(m_bottom);
    m_drawer = new NavDrawer(d.items, d.selected, m_texts->commonClose(), frame);
    connect(m_drawer, &NavDrawer::itemSelected, this, [this](int position) {
        if (m_drawer)
            m_drawer->close();
        selectPosition(position);
    });
    connect(m_bottom, &AppBottomNav::menuClicked, this, [this] {
        if (m_drawer)
            m_drawer->open();
    });
    connect(m_bottom, &AppBottomNav::tabClicked, this, [this, barSections, tabs, isOperator = d.isOperator](int k) {
        if (isOperator) {
            m_platformSection = tabs.at(k);
            m_operatorProfile = false;
            rebuild();
        } else {
            goTo(barSections.at(k));
        }
    });
    connect(m_bottom, &AppBottomNav::profileClicked, this, profileAction);
    connect(m_bottom, &AppBottomNav::messagesClicked, this, [this] { goTo(AppSection::messages); });
    return frame;
}

QWidget* HomeShell::buildMobileFrame(const Derived& d)
{
    QList<QWidget*> banners = syncBanners();
    if (d.user->accountKind && d.user->memberships.isEmpty())
        banners.append(new SetupIncompleteBanner(*m_texts));
    banners.append(new updates::UpdateBanner);

    const auto go = [self = QPointer<HomeShell>(this)](AppSection section) {
        if (self)
            self->goTo(section);
    };
    SectionPageContext context;
    context.navigate = go;
    context.activeSchoolId = d.user->activeSchoolId;
    QWidget* bell = nullptr;
    if (const SectionPageFactory factory = shellPartFactory(ShellPart::notificationBell))
        bell = factory(context).release();

    MobileShellInputs inputs;
    inputs.schoolId = d.user->activeSchoolId;
    inputs.sections = d.ordered;
    inputs.current = d.shown;
    inputs.onGoto = go;
    inputs.unreadCount = m_unread;
    inputs.texts = m_texts;
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(m_stack);
    m_stack->show();
    m_mobile = new MobileShell(std::move(inputs), body, banners, bell, this);
    m_bottom = m_mobile->bottomNav();
    return m_mobile;
}

QWidget* HomeShell::buildPlatformMobileFrame(const Derived& d)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(u"platform_mobile_frame"_s);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* appBar = new QWidget(frame);
    appBar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(appBar);
    barRow->setContentsMargins(16, 0, 4, 0);
    auto* title = widgets::makeLabel(m_operatorProfile ? m_texts->navProfile() : platformLabel(m_platformSection),
        theme::TextStyle::titleLarge, appBar);
    title->setObjectName(u"mobile_title"_s);
    widgets::setBold(title);
    barRow->addWidget(title, 1);
    column->addWidget(appBar);
    column->addWidget(contentColumn(desktopBanners()), 1);

    const QList<PlatformSection> tabs = platformTabsFor(d.platformRole);
    m_bottom = new AppBottomNav(frame);
    BottomNavInputs bottom;
    for (PlatformSection tab : tabs)
        bottom.tabs.append(platformItem(tab));
    const qsizetype at = tabs.indexOf(m_platformSection);
    bottom.selectedSlot = m_operatorProfile ? int(tabs.size()) + 1 : at >= 0 ? int(at) + 1 : 0;
    bottom.withMessages = false;
    bottom.menuLabel = m_texts->commonMenu();
    bottom.profileLabel = m_texts->navProfile();
    m_bottom->setInputs(std::move(bottom));
    column->addWidget(m_bottom);
    connect(m_bottom, &AppBottomNav::menuClicked, this,
        [this, tabs] { async::run(openPlatformMenu(tabs), u"operator menu"_s); });
    connect(m_bottom, &AppBottomNav::tabClicked, this, [this, tabs](int k) {
        m_platformSection = tabs.at(k);
        m_operatorProfile = false;
        rebuild();
    });
    connect(m_bottom, &AppBottomNav::profileClicked, this, [this] {
        m_operatorProfile = true;
        rebuild();
    });
    return frame;
}

QCoro::Task<> HomeShell::openPlatformMenu(QList<PlatformSection> tabs)
{
    const QPointer<HomeShell> self(this);
    QList<NavItem> items;
    QList<int> quiet;
    for (PlatformSection section : allPlatformSections()) {
        if (tabs.contains(section))
            quiet.append(int(items.size()));
        items.append(platformItem(section));
    }
    const int selected = m_operatorProfile ? -1 : int(allPlatformSections().indexOf(m_platformSection));
    const auto content
        = [items, selected, quiet](widgets::AppSheet&) -> QWidget* { return new SectionGrid(items, selected, quiet); };
    const std::optional<int> chosen = co_await widgets::showAppSheet<int>(this, m_texts->commonMenu(), content);
    if (!self || !chosen || *chosen < 0 || *chosen >= allPlatformSections().size())
        co_return;
    self->m_platformSection = allPlatformSections().at(*chosen);
    self->m_operatorProfile = false;
    self->rebuild();
}

} // namespace quillora::home

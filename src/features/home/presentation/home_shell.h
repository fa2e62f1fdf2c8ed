#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/provider_scope.h"
#include "features/auth/domain/auth_state.h"
#include "features/home/domain/app_section.h"
#include "features/home/domain/platform_section.h"
#include "features/school/domain/school_view.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::state {
class Watch;
}

namespace quillora::widgets {
class SnackBar;
}

namespace quillora::home {

class AppBottomNav;
class MobileShell;
class NavDrawer;
class OperatorFrame;
class SideNav;
struct BottomNavInputs;
struct SideNavInputs;
class ShellPreferenceStore;
class TopBar;

// How the shell records the user's activity when it opens (kept): the backend's `record_activity` procedure.
extern const state::Provider<std::function<QCoro::Task<>()>> recordActivityProvider;

// The unread message total the shell shows on Messages: 0 until messaging provides its own source, which it
// does with setUnreadTotalSource (the function watches what it needs through the Ref).
extern const state::Provider<int> shellUnreadTotalProvider;
void setUnreadTotalSource(std::function<int(state::Ref&)> source);

// The signed-in frame, the screen of "/home": the sections of the user's roles (or the operator console), the
// verification gate, and the frame that fits the window: the mobile shell on phone-shaped windows, a top bar
// with a drawer and a bottom bar below 840 px, a top bar with the side navigation from 840 px on.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    enum class Frame { loading, verification, mobile, narrow, wide };

    explicit HomeShell(QWidget* parent = nullptr);
    ~HomeShell() override;

    // Shows a section; the current one goes to the history. Nothing happens when it is already current.
    void goTo(AppSection section);
    // Answers one back request: true when the shell used it. A request it does not use leaves the
    // application (the exit action).
    bool handleBack();
    // A back request from the platform: handleBack, then the exit action when it was not used.
    void requestBack();
    void setExitAction(std::function<void()> exit) { m_exit = std::move(exit); }

    Frame frame() const { return m_frame; }
    AppSection currentSection() const { return m_current; }
    // The current section when the user may open it, else the dashboard.
    AppSection shownSection() const;
    const QList<AppSection>& history() const { return m_history; }
    std::optional<bool> collapsedFlag() const { return m_collapsed; }
    PlatformSection platformSection() const { return m_platformSection; }
    bool operatorProfile() const { return m_operatorProfile; }

    TopBar* topBar() const { return m_topBar; }
    SideNav* sideNav() const { return m_sideNav; }
    AppBottomNav* bottomNav() const;
    NavDrawer* drawer() const { return m_drawer; }
    MobileShell* mobileShell() const { return m_mobile; }
    widgets::SnackBar* snackBar() const { return m_snack; }
    // The page shown now (the top of the section's stack).
    QWidget* page() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Derived;
    Derived derive() const;

    void onAuth(const auth::QuilloraAuthState& state);
    void watchSchool(const std::optional<QString>& schoolId);
    void onWindowSize(QSize size);
    bool gateApplies() const;
    void setCollapsed(std::optional<bool> collapsed);
    void toggleSidebar(bool collapsed);
    void selectPosition(int position);
    // Runs `leave` at once when the pages of `shown` hold no unsaved work, else once they agreed to go.
    void leaveShownPage(QWidget* shown, std::function<void()> leave);
    // Shows the current state: a frame of the same shape takes it in place; another shape gets a frame of its
    // own.
    void rebuild();
    // The shape of the frame the state asks for; a change of it is what makes a new frame.
    Frame frameOf(const Derived& derived) const;
    QString frameKey(const Derived& derived) const;
    // Tells the debug log the frame shown and its sections, when they change.
    void tellFrame();
    void build(const Derived& derived);
    // Hands the section, the selection and the counts to the frame shown.
    void refresh(const Derived& derived);
    void clearFrame();
    QWidget* buildVerificationFrame(const auth::Authenticated& user);
    QWidget* buildMobileFrame(const Derived& derived);
    QWidget* buildDesktopFrame(const Derived& derived, bool wide);
    QWidget* buildPlatformMobileFrame();
    SideNavInputs sideNavInputs(const Derived& derived) const;
    BottomNavInputs bottomNavInputs(const Derived& derived) const;
    void openTab(int tab);
    void openProfile();
    QWidget* contentColumn(QList<QWidget*> banners);
    QList<QWidget*> syncBanners();
    QList<QWidget*> desktopBanners();
    std::shared_ptr<ShellPreferenceStore> preferenceStore() const;
    void ensurePage(const Derived& derived);
    std::unique_ptr<QWidget> makePage(const Derived& derived);
    std::unique_ptr<QWidget> makePlatformPage(const Derived& derived);
    QCoro::Task<> openPlatformMenu(QList<PlatformSection> tabs);
    void loadPreference();

    std::optional<auth::QuilloraAuthState> m_auth;
    std::optional<QString> m_schoolId;
    state::AsyncValue<std::optional<school::SchoolView>> m_school;
    QPointer<state::Watch> m_schoolWatch;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    int m_unread = 0;
    QSize m_windowSize;

    AppSection m_current = AppSection::dashboard;
    QList<AppSection> m_history;
    PlatformSection m_platformSection = PlatformSection::overview;
    bool m_operatorProfile = false;
    std::optional<bool> m_collapsed;
    std::optional<bool> m_foldOpen; // the side navigation's group, once the user opened or closed it
    std::optional<QDateTime> m_lastBack;
    std::function<void()> m_exit;

    Frame m_frame = Frame::loading;
    // What the debug log last said the shell shows, so that each change is told once.
    QString m_toldFrame;
    QString m_frameKey;
    QVBoxLayout* m_layout;
    QWidget* m_frameWidget = nullptr;
    TopBar* m_topBar = nullptr;
    SideNav* m_sideNav = nullptr;
    AppBottomNav* m_bottom = nullptr;
    NavDrawer* m_drawer = nullptr;
    MobileShell* m_mobile = nullptr;
    OperatorFrame* m_operatorFrame = nullptr;
    widgets::SnackBar* m_snack;
    // The shown section's stack: its page, and the pages it opened.
    QStackedWidget* m_stack;
    QString m_pageKey;
    bool m_themeRebuildQueued = false;
    state::Subscription m_foldRequests;
};

} // namespace quillora::home

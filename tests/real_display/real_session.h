#pragma once

#include "programs.h"
#include "x_display.h"

#include "features/home/domain/app_section.h"

#include "app/root/quillora_app.h"
#include "core/router/router_view.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLineEdit;
class QScrollArea;

namespace quillora::home {
class SideNavTile;
}

namespace quillora::session {
class BackendClient;
}

namespace quillora::testing {

// The whole program as a person uses it, for tests that drive it through one journey: quillora-backend with the
// demonstration school, the real quillora on an X server of its own (platform "xcb"), driven only by X input
// events and judged by X screenshots, and beside it the same program drawn off screen by the test's process
// against the same server (the reference), which shows where to click and what the window should show. The
// test's process keeps its own files (the reference's local database, settings and media) in a folder of its own
// for the run, and every program it starts ends with it, even when the test dies.
class RealSession {
public:
    explicit RealSession(QString area);
    ~RealSession();

    // Starts the server with the demonstration school, the reference and the program; false when one fails.
    bool start();
    // The first half of start: the X server, the server with the demonstration school and the reference.
    bool prepare();
    // The second half: the program, its window placed at the reference's size, in the journey's language; false
    // when it does not show the sign-in screen within `timeout`.
    bool launch(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The interface language of this run's journey: QUILLORA_TEST_LANGUAGE ("fr"), or empty for the school's own.
    static QString journeyLanguage();
    // Chooses the interface language `code` from the language menu of the sign-in screen, by X input in the
    // program and the same choice in the reference; false when the menu did not open or nothing changed.
    bool chooseLanguage(const QString& code);
    // Where the program first opened its window, before it was placed.
    QRect firstPlacement() const { return m_firstPlacement; }
    // Puts the program's window at the top left at the reference's size (after a restart of the program).
    bool placeWindow();
    // The folder of this journey's pictures ("real-results").
    const QString& area() const { return m_area; }

    const QList<DemoAccount>& accounts() const { return m_accounts; }
    // The first account holding `role` and none of `without`.
    DemoAccount account(const QString& role, const QStringList& without = {}) const;
    // The first account with a sign-in code holding `role` alone.
    DemoAccount onlyRole(const QString& role) const;
    BackendProcess& backend() { return *m_backend; }
    ApplicationProcess& app() { return *m_app; }
    XDisplay& display() { return *m_display; }
    QWidget* reference() const { return m_reference.get(); }
    // A client of the server of its own, signed in as nobody.
    std::shared_ptr<session::BackendClient> newClient() const;

    // Signs in with the code (or e-mail) and password in both, accepts the legal documents when asked, and
    // waits for the home shell; false when it does not show.
    bool signIn(const QString& identifier, const QString& password);
    // A journey's start as `account`: signs in with its code (its e-mail when it has none), waits until both hold
    // the school's data and the program shows its side navigation (accepting the consent should it come late);
    // false, saying which step failed, when one does not.
    bool signInAs(const DemoAccount& account, std::chrono::milliseconds syncTimeout = std::chrono::seconds(90));
    // start, then signInAs the first account holding `role` (kept in `account`).
    bool startSignedIn(const QString& role, DemoAccount& account);
    // Types the code (or e-mail) and password into both sign-in screens and submits them, waiting for nothing.
    void enterSignIn(const QString& identifier, const QString& password);
    // The legal documents' consent of a first sign-in, accepted in both once the window shows it (kept as
    // `name`); true when it was not asked for.
    bool acceptConsent(const QString& name);
    // File, then "Sign out", in both.
    bool signOut();
    // The same in the real window alone, and in the reference alone (nothing when it shows the sign-in screen).
    bool signOutWindow();
    bool signOutReference();
    // Clicks the program's File menu open and waits until it shows; false, saying so, when it does not.
    bool openFileMenu();
    // Waits until the program shows its window titled `title` (a sheet's dialog), the keys go to it and it has come
    // to rest; false, saying which did not happen, when it does not within `timeout`.
    bool keysGoTo(const QString& title, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the program's window shows something other than `before` (its picture taken before an input),
    // then until it comes to rest: the program has answered the input (`what`). False, saying so, when nothing
    // changed within `timeout`.
    bool answered(
        const QImage& before, const QString& what, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until both hold the school's classes.
    bool waitForSync(std::chrono::milliseconds timeout);
    // Whether the reference's local store holds rows of `table` (a name of the schema, never outside input).
    static bool referenceHolds(const QString& table);
    // The first value of the reference's local store for `sql` (the test's own statement, never outside input),
    // or empty.
    static QString referenceValue(const QString& sql, const QVariantList& params = {});

    // Clicks in the real window where the reference shows `widget`, and clicks it in the reference.
    void click(QWidget* widget);
    // The same at a point of `widget` (a row of a table's viewport).
    void click(QWidget* widget, QPoint inWidget);
    // Clicks in the real window alone where the reference shows `widget`.
    void clickWindow(QWidget* widget);
    // Where the reference's `widget` (or a point of it) is on the X screen.
    QPoint onScreen(QWidget* widget) const;
    QPoint onScreen(QWidget* widget, QPoint inWidget) const;
    // Clicks into the real window where the reference has `input`, replaces its text and types `text`; the
    // reference's field gets the same text.
    void typeInto(QLineEdit* input, const QString& text);
    // Turns the wheel over the scrolling column holding `widget`, in both, until it is in sight.
    void scrollIntoSight(QWidget* widget);
    // Turns the wheel `notches` notches over `area` in both (up for positive, down for negative) and waits until
    // the program's column has moved too; false when the reference's did not move (at its end already).
    bool turnWheel(QScrollArea* area, int notches);
    // The reference's side navigation entry of `section`, in sight (its group opened, the column scrolled).
    home::SideNavTile* tile(home::AppSection section);
    // Opens `section` from the side navigation in both.
    bool open(home::AppSection section);

    // The page the reference's router shows, when it is a `Page`.
    template <typename Page> Page* referencePage() const
    {
        auto* root = m_reference ? m_reference->findChild<app::QuilloraApp*>() : nullptr;
        return root ? qobject_cast<Page*>(root->routerView()->currentPage()) : nullptr;
    }

    template <typename Widget> Widget* visible(const QString& name) const
    {
        for (auto* child : m_reference->findChildren<Widget*>(name))
            if (child->isVisible())
                return child;
        return nullptr;
    }

    QImage windowPicture() const;
    QImage referencePicture() const;
    // Whether the real window comes to look like the reference within `timeout`; keeps both pictures as
    // <name>.png and <name>-offscreen.png, and the legibility faults of the reference's widgets in `faults`.
    bool sameScreen(const QString& name, std::chrono::milliseconds timeout, QStringList* faults = nullptr);
    // The same against the picture `expected` gives (taken again on every try).
    bool sameScreen(const QString& name, std::chrono::milliseconds timeout, const std::function<QImage()>& expected,
        QStringList* faults = nullptr);
    // A test's check of sameScreen: fails the running test when the window does not come to look like the
    // reference, or when the reference's widgets are not legible.
    void expectSameScreen(const QString& name, std::chrono::milliseconds timeout = std::chrono::seconds(20),
        const std::function<QImage()>& expected = {});

    // Waits until the program's window (once it runs) and the reference each show the same in two pictures in a
    // row: their animations (`what`) have ended. Goes on after `timeout` all the same, warning which still moved.
    bool comeToRest(const QString& what, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Whether `condition` holds within `timeout`, tried every 100 ms.
    static bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition);
    // The share of pixels alike in both pictures (no channel apart by more than `tolerance`).
    static double sameness(const QImage& a, const QImage& b, int tolerance = 40);

private:
    bool startReference();
    QRect window() const;
    // The reference's own windows over it (its dialogs, then its menus), as they stand.
    QList<QWidget*> windowsOver() const;
    QLineEdit* signInField(const QString& name) const;

    QString m_area;
    QTemporaryDir m_home;
    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<ApplicationProcess> m_app;
    std::unique_ptr<QWidget> m_reference;
    QList<DemoAccount> m_accounts;
    QRect m_firstPlacement;
    bool m_placed = false;
};

} // namespace quillora::testing

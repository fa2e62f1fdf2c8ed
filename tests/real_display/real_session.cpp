/*
 * Drives a journey twice in step: in the real program on an X display, by pointer and keys, and in
 * a reference, the same interface built inside the test process and worked by direct calls. The
 * reference gives the positions to click and the picture to expect; what the program did is read
 * from its log and from screenshots. start() comes first and brings up display, server, reference
 * and program in that order. Steps then wait for a log line, a changed picture or a standstill
 * before the next one, and sameScreen() compares the two sides.
 */
#include "real_session.h"

#include "screen_match.h"

#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include "app/root/startup.h"
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/print/pdf_theme.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_controls.h"
#include "data/local/power_sync_db.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/legal/data/legal_repository.h"
#include "features/legal/presentation/consent_gate.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::testing {
namespace {

// Shared by the reference and the program's window. Positions go from one to the other unscaled,
// so both must have this size for a click to land.
constexpr QSize windowSize(1280, 720);

// The strings are taken by value, since a coroutine can outlive its caller's arguments. The
// session is held in memory and does not refresh its token by itself.
QCoro::Task<std::shared_ptr<session::BackendClient>> clientFor(QString url, QString key)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    auto initializing = client->initialize();
    co_await initializing;
    co_return client;
}

} // namespace

// With a test language the area of the screenshots gets a suffix, "home" becoming "home-fr" for
// "fr", so runs in different languages keep their pictures apart.
RealSession::RealSession(QString area)
    : m_area(journeyLanguage().isEmpty() ? std::move(area) : area + u'-' + journeyLanguage())
{
}

QString RealSession::journeyLanguage()
{
    return qEnvironmentVariable("QUILLORA_TEST_LANGUAGE");
}

bool RealSession::chooseLanguage(const QString& code)
{
    auto* button = visible<widgets::LanguageMenuButton>(u"language_menu"_s);
    // The menu is read from the reference. Without a button the list is empty, and the search ends
    // in the same warning as for an unknown code.
    const QList<QAction*> items = button ? button->languageMenu()->actions() : QList<QAction*> {};
    const auto item
        = std::find_if(items.begin(), items.end(), [&](QAction* a) { return a->data().toString() == code; });
    if (item == items.end()) {
        qWarning().noquote() << u"the sign-in screen offers no language"_s << code;
        return false;
    }
    const QImage before = windowPicture();
    // The program's menu is noticed as one more window on the display, so the count has to be
    // taken before the click.
    const qsizetype windows = m_display->shownWindows().size();
    clickWindow(button);
    if (!within(10s, [&] { return m_display->shownWindows().size() > windows; })) {
        qWarning("the language menu did not open within 10 s");
        return false;
    }
    // The menu opens with no item active: the first Down reaches the first item.
    for (auto at = items.begin(); at <= item; ++at)
        m_display->key(u"Down"_s);
    m_display->key(u"Return"_s);
    // The keys above reach only the program. The reference gets the same language straight through
    // its provider, without its menu being opened.
    auto* root = m_reference->findChild<app::QuilloraApp*>();
    auto chosen = l10n::userLanguageProvider.notifier(state::scopeFor(root)).set(l10n::AppLanguage::tryFromCode(code));
    async::runTask(std::move(chosen));
    return answered(before, u"the language switch to "_s + code);
}

RealSession::~RealSession()
{
    // The program and the reference go while the server they talk to still runs, and the display
    // goes last because the program's window is on it.
    m_app.reset();
    m_reference.reset();
    m_backend.reset();
    m_display.reset();
}

bool RealSession::start()
{
    return prepare() && launch();
}

bool RealSession::prepare()
{
    // The reference's database, settings and media stay in this run's own folder: another run of the same test
    // (of another checkout, at the same time) or the leftovers of an earlier one are never read.
    qputenv("HOME", m_home.path().toUtf8());
    // Test mode moves the standard paths to folders of their own below the home folder, which is
    // why HOME is set first.
    QStandardPaths::setTestModeEnabled(true);
    m_display = std::make_unique<XDisplay>(1280, 800);
    if (!m_display->isRunning())
        return false;
    m_backend = std::make_unique<BackendProcess>();
    m_accounts = m_backend->initDemo();
    // The order counts: the store is filled before the server opens it, and the server listens
    // before the reference connects to it.
    if (m_accounts.isEmpty() || !m_backend->start() || !startReference())
        return false;
    // Constructed but not started: its environment takes the server's address and key now, and
    // launch() runs it.
    m_app = std::make_unique<ApplicationProcess>(m_display->name(), *m_backend);
    return true;
}

bool RealSession::launch(std::chrono::milliseconds timeout)
{
    if (!m_app || !m_app->start())
        return false;
    qulonglong shown = 0;
    if (!within(timeout, [&] { return (shown = m_display->findWindow(u"Quillora"_s)) != 0; }))
        return false;
    // Where the window first appeared, noted before placeWindow() moves it.
    m_firstPlacement = m_display->windowRect(shown);
    if (!placeWindow() || !m_app->waitForLog(u"Showing /sign-in"_s, timeout))
        return false;
    // The language comes last because its menu is on the sign-in screen, which the log has just
    // announced.
    return journeyLanguage().isEmpty() || chooseLanguage(journeyLanguage());
}

bool RealSession::placeWindow()
{
    qulonglong shown = 0;
    if (!within(10s, [&] { return (shown = m_display->findWindow(u"Quillora"_s)) != 0; }))
        return false;
    m_display->moveWindow(shown, QPoint(0, 0));
    m_display->resizeWindow(shown, windowSize.width(), windowSize.height());
    // A move and a resize are requests that X carries out later, so the rectangle is read until it
    // is exactly 1280 by 720 at the origin.
    m_placed = within(5s, [&] { return m_display->windowRect(shown) == QRect(QPoint(0, 0), windowSize); });
    return m_placed;
}

// Each call gives a client with a session store of its own, so signing in with it leaves the
// reference's session alone.
std::shared_ptr<session::BackendClient> RealSession::newClient() const
{
    return async::runTask(clientFor(m_backend->url(), m_backend->publicKey()));
}

// Takes the first account, in the order printed, that has `role` among its comma-separated roles
// and none of `without`. An account with "a,b" fits the role "a" unless `without` names "b". When
// none fits, the account returned is empty.
DemoAccount RealSession::account(const QString& role, const QStringList& without) const
{
    for (const DemoAccount& account : m_accounts) {
        const QStringList roles = account.roles.split(u',');
        bool excluded = false;
        for (const QString& other : without)
            excluded = excluded || roles.contains(other);
        if (roles.contains(role) && !excluded)
            return account;
    }
    return {};
}

// The whole roles text has to equal `role`, so "a,b" does not fit "a". Accounts without a sign-in
// code are passed over.
DemoAccount RealSession::onlyRole(const QString& role) const
{
    for (const DemoAccount& account : m_accounts)
        if (account.roles == role && !account.code.isEmpty())
            return account;
    return {};
}

bool RealSession::startReference()
{
    m_reference = std::make_unique<QWidget>();
    m_reference->resize(windowSize);
    m_reference->move(0, 0);
    m_reference->show();
    // Positions and pictures are taken from this widget throughout, so it must really be shown,
    // even where the platform draws off screen.
    if (!QTest::qWaitForWindowExposed(m_reference.get()))
        return false;
    qputenv("QUILLORA_BACKEND_URL", m_backend->url().toUtf8());
    // The reference draws printed pages (the sign-in screen's sample card among them) with the program's fonts.
    print::setPdfAssetsFolder(QStringLiteral(QUILLORA_PROGRAM_DIR "/data/assets"));
    app::StartupSteps steps = app::StartupSteps::standard();
    // The key is fetched once, as the lambda is made, because publicKey() runs a process and waits
    // for it. The step itself then only builds the client.
    steps.backend = [url = m_backend->url(), key = m_backend->publicKey()] { return clientFor(url, key); };
    steps.registerPurges = {};
    steps.openPreferences = [] { return std::make_unique<QSettings>(u"Quillora"_s, u"RealSessionTest"_s); };
    steps.errorReporter = {};
    async::runTask(async::withTimeout(app::startApplication(m_reference.get(), std::move(steps)), 10s));
    // The reference counts as started once the sign-in form is there, since signIn() takes its
    // positions from those fields.
    return within(10s, [this] { return signInField(u"email_field"_s) != nullptr; });
}

// Looks only in the layout shown now, so a field of the same name in another layout is not found.
// A null at one stage gives a null result, which other methods use to ask whether the sign-in form
// is showing.
QLineEdit* RealSession::signInField(const QString& name) const
{
    auto* screen = referencePage<sign_in::SignInScreen>();
    QWidget* shown = screen ? screen->currentLayout() : nullptr;
    QWidget* box = shown ? shown->findChild<QWidget*>(name) : nullptr;
    return box ? box->findChild<QLineEdit*>() : nullptr;
}

void RealSession::enterSignIn(const QString& identifier, const QString& password)
{
    QLineEdit* login = signInField(u"email_field"_s);
    QLineEdit* secret = signInField(u"password_field"_s);
    if (!login || !secret)
        return;
    typeInto(login, identifier);
    typeInto(secret, password);
    // Return submits the program's form, whose password field was typed into last. The key does
    // not reach the reference, so its form is submitted by a call.
    m_display->key(u"Return"_s);
    if (auto* screen = referencePage<sign_in::SignInScreen>())
        screen->submit();
}

bool RealSession::signIn(const QString& identifier, const QString& password)
{
    if (m_app && !m_app->isRunning()) {
        qWarning("the program is not running: it ended on its own after the last step");
        return false;
    }
    comeToRest(u"the sign-in screen"_s);
    if (!signInField(u"email_field"_s) || !signInField(u"password_field"_s))
        return false;
    // The log keeps the lines of earlier sign-ins, so a line counts only when it raises the
    // number. After one sign-in `homes` is 1, and the wait below needs 2.
    const auto count = [this](const QString& line) { return m_app->log().filter(line).size(); };
    const qsizetype homes = count(u"Showing /home"_s);
    const qsizetype shells = count(u"Home shell: wide frame, sections"_s);
    enterSignIn(identifier, password);
    if (!within(20s, [&] { return count(u"Showing /home"_s) > homes; }))
        return false;
    // The picture is named after the part before the @; a sign-in code has none and is used whole.
    acceptConsent(u"consent-"_s + identifier.section(u'@', 0, 0));
    return within(20s, [&] { return count(u"Home shell: wide frame, sections"_s) > shells; });
}

bool RealSession::signInAs(const DemoAccount& account, std::chrono::milliseconds syncTimeout)
{
    // account() and onlyRole() return an empty account when none fits, and this is where it is
    // caught.
    if (account.email.isEmpty()) {
        qWarning("the demonstration school has no such account");
        return false;
    }
    if (!signIn(account.code.isEmpty() ? account.email : account.code, account.password)) {
        qWarning("%s did not reach the home shell", qPrintable(account.email));
        return false;
    }
    if (!waitForSync(syncTimeout)) {
        qWarning("the school's rows did not reach both within %lld s",
            qlonglong(std::chrono::duration_cast<std::chrono::seconds>(syncTimeout).count()));
        return false;
    }
    // On a busy machine the consent may be asked only once the rows are in.
    if (auto* accept = visible<QPushButton>(u"consent_accept"_s))
        click(accept);
    if (!within(20s, [this] { return visible<QWidget>(u"sidebar_tile"_s) != nullptr; })) {
        qWarning("the side navigation did not show");
        return false;
    }
    return true;
}

bool RealSession::startSignedIn(const QString& role, DemoAccount& account)
{
    if (!start()) {
        qWarning("the server, the reference or the program did not start");
        return false;
    }
    // The parameter hides the method of the same name, hence `this->`. The caller gets the account
    // even when the sign-in fails.
    account = this->account(role);
    return signInAs(account);
}

bool RealSession::acceptConsent(const QString& name)
{
    // A first sign-in asks for the legal documents' consent. The gate shows the home shell until the server has said
    // which documents the user still has to accept.
    legal::ConsentGate* gate = nullptr;
    const auto answered = [&] {
        gate = visible<legal::ConsentGate>(u"consent_gate"_s);
        return gate && !state::scopeFor(gate).read(legal::outstandingConsentProvider).isLoading();
    };
    // No answer within 60 s counts like an empty list, as nothing to accept; signInAs() looks for
    // the button once more later. The gate is read only after a successful wait, so it is not null
    // here.
    if (!within(60s, answered) || state::scopeFor(gate).read(legal::outstandingConsentProvider).valueOr({}).isEmpty())
        return true;
    QPushButton* accept = nullptr;
    const bool asked = within(10s, [&] { return (accept = visible<QPushButton>(u"consent_accept"_s)) != nullptr; });
    if (!asked)
        return false;
    const bool same = sameScreen(name, 20s);
    const QImage consent = windowPicture();
    // Clicked even when the comparison failed, so the journey does not stay behind the consent;
    // the failed comparison still makes the result false.
    click(accept);
    return same && within(10s, [&] { return sameness(windowPicture(), consent) < 0.97; });
}

bool RealSession::signOut()
{
    // The home shell is taken down once the sign-in screen shows: the program still runs after it.
    return signOutWindow() && signOutReference() && m_app->isRunning();
}

bool RealSession::signOutWindow()
{
    const qsizetype before = m_app->log().filter(u"Showing /sign-in"_s).size();
    if (!openFileMenu())
        return false;
    // The first Down reaches the menu's first entry, the same one signOutReference() triggers.
    m_display->key(u"Down"_s);
    m_display->key(u"Return"_s);
    return within(15s, [&] { return m_app->log().filter(u"Showing /sign-in"_s).size() > before; });
}

bool RealSession::openFileMenu()
{
    auto* bar = m_reference->findChild<QMenuBar*>();
    if (!bar || bar->actions().isEmpty())
        return false;
    const qsizetype windows = m_display->shownWindows().size();
    // The place of the File menu, the first in the bar, is taken from the reference's menu bar and
    // applied to the program's window.
    const QRect file = bar->actionGeometry(bar->actions().first());
    m_display->click(window().topLeft() + bar->mapTo(m_reference.get(), file.center()));
    // The menu is a window of its own over the program's.
    if (!within(10s, [&] { return m_display->shownWindows().size() > windows; })) {
        qWarning("the program's File menu did not open within 10 s");
        return false;
    }
    return true;
}

bool RealSession::keysGoTo(const QString& title, std::chrono::milliseconds timeout)
{
    qulonglong shown = 0;
    // A visible window is not enough, as keys go to the one with the focus. `shown` keeps the last
    // search, so the warning can tell a window without focus from one that is missing.
    const bool focused = within(timeout, [&] {
        shown = m_display->findWindow(title);
        return shown != 0 && m_display->focusedWindow() == shown;
    });
    if (!focused) {
        qWarning().noquote() << u"the program's window"_s << title
                             << (shown ? u"did not take the keys"_s : u"did not show"_s) << u"within"_s
                             << std::chrono::duration_cast<std::chrono::seconds>(timeout).count() << u"s"_s;
        return false;
    }
    comeToRest(u"the window "_s + title);
    return true;
}

// `before` must be taken ahead of the action. Taken later it could already hold the answer, and
// the wait for a change would run out.
bool RealSession::answered(const QImage& before, const QString& what, std::chrono::milliseconds timeout)
{
    if (!within(timeout, [&] { return !stillAlike(windowPicture(), before); })) {
        qWarning().noquote() << u"the program's window did not change:"_s << what << u"within"_s
                             << std::chrono::duration_cast<std::chrono::seconds>(timeout).count() << u"s"_s;
        return false;
    }
    comeToRest(what);
    return true;
}

bool RealSession::signOutReference()
{
    // A reference already at the sign-in form counts as signed out, and no menu entry is
    // triggered.
    if (signInField(u"email_field"_s))
        return true;
    auto* bar = m_reference->findChild<QMenuBar*>();
    QMenu* menu = bar && !bar->actions().isEmpty() ? bar->actions().first()->menu() : nullptr;
    if (!menu || menu->actions().isEmpty())
        return false;
    menu->actions().first()->trigger();
    return within(10s, [this] { return signInField(u"email_field"_s) != nullptr; });
}

bool RealSession::waitForSync(std::chrono::milliseconds timeout)
{
    // The program is judged by its log and the reference by a row in its local database. Each wait
    // has the full timeout, so 60 s can become 120 s in all.
    return m_app->waitForLog(u"[sync] the device holds the server's rows"_s, timeout)
        && within(timeout, [] { return referenceHolds(u"sub_class"_s); });
}

bool RealSession::referenceHolds(const QString& table)
{
    // The table name goes into the statement as it is, so it has to be a plain name from the test.
    // One row is enough.
    return local::powerSyncDb.isAssigned()
        && async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) AS n FROM "_s + table)).value(0).toInt() > 0;
}

QString RealSession::referenceValue(const QString& sql, const QVariantList& params)
{
    // An unassigned database and a query without a row both give an empty string.
    if (!local::powerSyncDb.isAssigned())
        return {};
    const std::optional<local::Row> row = async::runTask(local::powerSyncDb->getOptional(sql, params));
    return row ? row->value(0).toString() : QString();
}

void RealSession::typeInto(QLineEdit* input, const QString& text)
{
    click(input);
    // The field may hold text from an earlier try, so it is emptied first, here by X keys and
    // below by the same steps in the reference.
    m_display->key(u"ctrl+a"_s);
    m_display->key(u"BackSpace"_s);
    m_display->type(text);
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

QRect RealSession::window() const
{
    return m_display->windowRect(m_display->findWindow(u"Quillora"_s));
}

QPoint RealSession::onScreen(QWidget* widget) const
{
    return onScreen(widget, widget->rect().center());
}

QPoint RealSession::onScreen(QWidget* widget, QPoint inWidget) const
{
    // The point within the reference is added to the corner of the program's window: (10, 20) with
    // the window at (100, 40) is (110, 60) on the screen.
    return window().topLeft() + widget->mapTo(m_reference.get(), inWidget);
}

void RealSession::clickWindow(QWidget* widget)
{
    m_display->click(onScreen(widget));
}

void RealSession::click(QWidget* widget)
{
    // The program comes first: the click in the reference may hide, move or delete the widget, and
    // its position would be lost.
    clickWindow(widget);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
        return;
    }
    // A line edit gets no click in the reference, as typeInto() gives it the focus itself.
    if (qobject_cast<QLineEdit*>(widget))
        return;
    QTest::mouseClick(widget, Qt::LeftButton);
}

void RealSession::click(QWidget* widget, QPoint inWidget)
{
    m_display->click(onScreen(widget, inWidget));
    QTest::mouseClick(widget, Qt::LeftButton, {}, inWidget);
}

home::SideNavTile* RealSession::tile(home::AppSection section)
{
    // Two sections may share a label (the results group's "Subjects" and school setup's): the icon tells them
    // apart.
    const QString label = home::localizedLabel(section, widgets::uiTexts());
    const QString icon = home::sectionIcon(section);
    const auto find = [&]() -> home::SideNavTile* {
        for (auto* entry : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
            if (entry->isVisible() && entry->item().label == label && entry->item().icon == icon)
                return entry;
        return nullptr;
    };
    home::SideNavTile* entry = find();
    // A missing entry may be in a folded group: the fold is opened on both sides and the search
    // repeated. If it still finds nothing, null is returned.
    if (!entry) {
        auto* fold = visible<home::SideNavTile>(u"sidebar_fold"_s);
        if (!fold)
            return nullptr;
        const QImage closed = windowPicture();
        click(fold);
        within(3s, [&] { return (entry = find()) != nullptr; });
        answered(closed, u"the side navigation's group opening"_s);
    }
    if (entry)
        scrollIntoSight(entry);
    return entry;
}

void RealSession::scrollIntoSight(QWidget* widget)
{
    QScrollArea* area = nullptr;
    for (QWidget* up = widget->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area)
        return;
    QWidget* port = area->viewport();
    // The whole widget has to be inside the viewport. One larger than that never is, and then the
    // end of the scroll range or the 120 notches stop the loop.
    const auto inSight = [&] { return port->rect().contains(QRect(widget->mapTo(port, QPoint()), widget->size())); };
    for (int notch = 0; notch < 120 && !inSight(); ++notch) {
        // The wheel only turns down, so this serves widgets below the part shown. False means the
        // column did not move any more.
        if (!turnWheel(area, -1))
            break;
    }
}

bool RealSession::turnWheel(QScrollArea* area, int notches)
{
    QWidget* port = area->viewport();
    const QPoint at = port->rect().center();
    // Only the scrolled column is compared, so a change elsewhere in the window is not taken for
    // the scrolling.
    const QRect shownPort(onScreen(port, QPoint()), port->size());
    const QImage before = m_display->screenshot().copy(shownPort);
    const int from = area->verticalScrollBar()->value();
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        if (notches < 0)
            m_display->wheelDown(onScreen(port, at));
        else
            m_display->wheelUp(onScreen(port, at));
        // 120 is one notch of a wheel in Qt's units of an eighth of a degree. The sign follows
        // `notches`: -3 sends three events of -120, which scroll down.
        QWheelEvent turn(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, notches < 0 ? -120 : 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &turn);
    }
    // At the end of its range the reference's scroll bar keeps its value, and waiting for the
    // program to change would only cost the 5 s.
    if (area->verticalScrollBar()->value() == from)
        return false;
    // The reference has moved: the program has once its column shows something else (where it does not, the
    // screens compared next tell).
    within(5s, [&] { return m_display->screenshot().copy(shownPort) != before; });
    return true;
}

bool RealSession::open(home::AppSection section)
{
    home::SideNavTile* entry = tile(section);
    if (!entry) {
        qWarning().noquote() << u"No entry of"_s << home::identifier(section) << u"in the side navigation"_s;
        keepScreenshot(windowPicture(), m_area, u"no-entry-"_s + home::identifier(section));
        keepScreenshot(referencePicture(), m_area, u"no-entry-"_s + home::identifier(section) + u"-offscreen"_s);
        return false;
    }
    const QString line = u"Home shell: section "_s + home::identifier(section);
    const QStringList sections = m_app->log().filter(u"Home shell: section "_s);
    // Compared to the end of the line, so a section whose name merely begins like this one does
    // not pass for it.
    const bool shown = !sections.isEmpty() && sections.last().endsWith(line);
    const qsizetype before = m_app->log().filter(line).size();
    clickWindow(entry);
    entry->click();
    // The section shown already stays, and says nothing again.
    return shown || within(10s, [&] { return m_app->log().filter(line).size() > before; });
}

QImage RealSession::windowPicture() const
{
    // Cut from the picture of the whole screen, so the program's menus and dialogs over its window
    // are in it too.
    return m_display->screenshot().copy(window());
}

QImage RealSession::referencePicture() const
{
    QImage picture = grabWidget(m_reference.get());
    if (picture.isNull())
        return picture;
    // The reference's dialogs and menus are windows of their own: drawn over it where they stand, as the X
    // server shows the program's over its window (the off-screen screen is laid out as the X screen is).
    QPainter painter(&picture);
    for (QWidget* shown : windowsOver())
        shown->render(&painter, shown->geometry().topLeft() - m_reference->geometry().topLeft());
    return picture;
}

QList<QWidget*> RealSession::windowsOver() const
{
    QList<QWidget*> dialogs;
    QList<QWidget*> popups;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        // Takes only visible windows whose parent widget lies in the reference's own window, so
        // unrelated top-level widgets of the test process stay out.
        if (shown == m_reference.get() || !shown->isVisible() || !shown->parentWidget()
            || shown->parentWidget()->window() != m_reference.get())
            continue;
        (shown->windowType() == Qt::Popup ? popups : dialogs) << shown;
    }
    // Popups come last because referencePicture() paints in this order, and a menu has to end up
    // on top of a dialog.
    return dialogs + popups;
}

bool RealSession::sameScreen(const QString& name, std::chrono::milliseconds timeout, QStringList* faults)
{
    return sameScreen(
        name, timeout, [this] { return referencePicture(); }, faults);
}

bool RealSession::sameScreen(const QString& name, std::chrono::milliseconds timeout,
    const std::function<QImage()>& expected, QStringList* faults)
{
    QImage wanted;
    QImage shown;
    double best = 0;
    const QDeadlineTimer deadline(timeout);
    // Both pictures are taken anew each round, as either side may still be drawing. Even a timeout
    // of zero gives one comparison, and exactly 0.97 is not enough.
    do {
        QTest::qWait(100);
        wanted = expected();
        shown = windowPicture();
        best = sameness(shown, wanted);
    } while (best <= 0.97 && !deadline.hasExpired());
    // Both pictures of the last round are kept, whether they match or not.
    keepScreenshot(wanted, m_area, name + u"-offscreen"_s);
    keepScreenshot(shown, m_area, name);
    if (faults) {
        // A dialog veils the window behind it on purpose: then what must be read is the dialog.
        QList<QWidget*> read;
        for (QWidget* shown : windowsOver())
            if (shown->windowType() != Qt::Popup)
                read << shown;
        if (read.isEmpty())
            read << m_reference.get();
        faults->clear();
        for (QWidget* root : read)
            *faults += legibilityFaults(root);
    }
    if (best <= 0.97)
        qWarning().noquote() << name << u"only"_s << best << u"of the window looks as expected"_s;
    return best > 0.97;
}

void RealSession::expectSameScreen(
    const QString& name, std::chrono::milliseconds timeout, const std::function<QImage()>& expected)
{
    QStringList faults;
    // An empty function means the reference's own picture is expected.
    const bool same = expected ? sameScreen(name, timeout, expected, &faults) : sameScreen(name, timeout, &faults);
    // QVERIFY2 returns from this method only: the failure is recorded, but the calling test goes
    // on unless it checks for it.
    QVERIFY2(same, qPrintable(name + u": the window does not look as expected"_s));
    QVERIFY2(faults.isEmpty(), qPrintable(legibilityReport(name, faults)));
}

bool RealSession::comeToRest(const QString& what, std::chrono::milliseconds timeout)
{
    // Without a running program only the reference is watched, so this also works before launch()
    // and after the program has ended.
    const bool running = m_app && m_app->isRunning();
    const bool rested = standsStill(timeout, [&] {
        QList<QImage> shown {referencePicture()};
        if (running)
            shown << windowPicture();
        return shown;
    });
    if (!rested)
        qWarning().noquote() << what << u"did not come to rest within"_s
                             << std::chrono::duration_cast<std::chrono::seconds>(timeout).count() << u"s"_s;
    return rested;
}

bool RealSession::within(std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    // The namespace is needed: a bare within() would call this member again without end. The same
    // holds for sameness() below.
    return testing::within(timeout, condition);
}

double RealSession::sameness(const QImage& a, const QImage& b, int tolerance)
{
    return testing::sameness(a, b, tolerance);
}

} // namespace quillora::testing

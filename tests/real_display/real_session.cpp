#include "real_session.h"

#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include "app/root/quillora_app.h"
#include "app/root/startup.h"
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "core/router/router_view.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::testing {
namespace {

constexpr QSize windowSize(1280, 720);

QCoro::Task<std::shared_ptr<session::BackendClient>> clientFor(QString url, QString key)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    co_await client->initialize();
    co_return client;
}

} // namespace

RealSession::RealSession(QString area)
    : m_area(std::move(area))
{
}

RealSession::~RealSession()
{
    m_app.reset();
    m_reference.reset();
    m_backend.reset();
    m_display.reset();
}

bool RealSession::start()
{
    QStandardPaths::setTestModeEnabled(true);
    m_display = std::make_unique<XDisplay>(1280, 800);
    if (!m_display->isRunning())
        return false;
    m_backend = std::make_unique<BackendProcess>();
    m_accounts = m_backend->initDemo();
    if (m_accounts.isEmpty() || !m_backend->start() || !startReference())
        return false;
    m_app = std::make_unique<ApplicationProcess>(m_display->name(), *m_backend);
    if (!m_app->start())
        return false;
    qulonglong shown = 0;
    if (!within(10s, [&] { return (shown = m_display->findWindow(u"Quillora"_s)) != 0; }))
        return false;
    m_display->moveWindow(shown, QPoint(0, 0));
    m_display->resizeWindow(shown, windowSize.width(), windowSize.height());
    m_placed = within(5s, [&] { return m_display->windowRect(shown) == QRect(QPoint(0, 0), windowSize); });
    return m_placed && m_app->waitForLog(u"Showing /sign-in"_s, 10s);
}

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

bool RealSession::startReference()
{
    m_reference = std::make_unique<QWidget>();
    m_reference->resize(windowSize);
    m_reference->show();
    if (!QTest::qWaitForWindowExposed(m_reference.get()))
        return false;
    qputenv("QUILLORA_BACKEND_URL", m_backend->url().toUtf8());
    app::StartupSteps steps = app::StartupSteps::standard();
    steps.backend = [url = m_backend->url(), key = m_backend->publicKey()] { return clientFor(url, key); };
    steps.registerPurges = {};
    steps.openPreferences = [] { return std::make_unique<QSettings>(u"Quillora"_s, u"RealSessionTest"_s); };
    steps.errorReporter = {};
    async::runTask(async::withTimeout(app::startApplication(m_reference.get(), std::move(steps)), 10s));
    return within(10s, [this] { return signInField(u"email_field"_s) != nullptr; });
}

QLineEdit* RealSession::signInField(const QString& name) const
{
    auto* root = m_reference->findChild<app::QuilloraApp*>();
    auto* screen = root ? qobject_cast<sign_in::SignInScreen*>(root->routerView()->currentPage()) : nullptr;
    QWidget* shown = screen ? screen->currentLayout() : nullptr;
    QWidget* box = shown ? shown->findChild<QWidget*>(name) : nullptr;
    return box ? box->findChild<QLineEdit*>() : nullptr;
}

bool RealSession::signIn(const QString& identifier, const QString& password)
{
    QTest::qWait(1500); // the sign-in screen's entrances come to rest
    QLineEdit* login = signInField(u"email_field"_s);
    QLineEdit* secret = signInField(u"password_field"_s);
    if (!login || !secret)
        return false;
    typeInto(login, identifier);
    typeInto(secret, password);
    const qsizetype before = m_app->log().filter(u"Showing /home"_s).size();
    m_display->key(u"Return"_s);
    auto* root = m_reference->findChild<app::QuilloraApp*>();
    if (auto* screen = qobject_cast<sign_in::SignInScreen*>(root->routerView()->currentPage()))
        screen->submit();
    if (!within(20s, [&] { return m_app->log().filter(u"Showing /home"_s).size() > before; }))
        return false;
    // A first sign-in on a device asks for the legal documents' consent.
    QPushButton* accept = nullptr;
    const bool asked = within(8s, [&] {
        accept = visible<QPushButton>(u"consent_accept"_s);
        return accept || visible<QWidget>(u"sidebar_tile"_s);
    });
    if (asked && accept) {
        sameScreen(u"consent-"_s + identifier.section(u'@', 0, 0), 10s);
        click(accept);
    }
    return m_app->waitForLog(u"Home shell: wide frame, sections"_s, 20s);
}

bool RealSession::signOut()
{
    auto* bar = m_reference->findChild<QMenuBar*>();
    if (!bar || bar->actions().isEmpty())
        return false;
    const qsizetype before = m_app->log().filter(u"Showing /sign-in"_s).size();
    const QRect file = bar->actionGeometry(bar->actions().first());
    m_display->click(window().topLeft() + bar->mapTo(m_reference.get(), file.center()));
    QTest::qWait(300);
    m_display->key(u"Down"_s);
    m_display->key(u"Return"_s);
    if (QMenu* menu = bar->actions().first()->menu(); menu && !menu->actions().isEmpty())
        menu->actions().first()->trigger();
    return within(15s, [&] { return m_app->log().filter(u"Showing /sign-in"_s).size() > before; })
        && within(10s, [this] { return signInField(u"email_field"_s) != nullptr; });
}

bool RealSession::waitForSync(std::chrono::milliseconds timeout)
{
    const auto holdsClasses = [] {
        return local::powerSyncDb.isAssigned()
            && async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) AS n FROM sub_class"_s)).value(0).toInt() > 0;
    };
    return m_app->waitForLog(u"[sync] the device holds the server's rows"_s, timeout) && within(timeout, holdsClasses);
}

void RealSession::typeInto(QLineEdit* input, const QString& text)
{
    click(input);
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
    return window().topLeft() + widget->mapTo(m_reference.get(), widget->rect().center());
}

void RealSession::click(QWidget* widget)
{
    m_display->click(onScreen(widget));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
        return;
    }
    if (qobject_cast<QLineEdit*>(widget))
        return;
    QTest::mouseClick(widget, Qt::LeftButton);
}

home::SideNavTile* RealSession::tile(home::AppSection section)
{
    const QString label = home::localizedLabel(section, widgets::uiTexts());
    const auto find = [&]() -> home::SideNavTile* {
        for (auto* entry : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
            if (entry->isVisible() && entry->item().label == label)
                return entry;
        return nullptr;
    };
    if (home::SideNavTile* entry = find())
        return scrolledTo(entry);
    auto* fold = visible<home::SideNavTile>(u"sidebar_fold"_s);
    if (!fold)
        return nullptr;
    click(fold);
    home::SideNavTile* entry = nullptr;
    within(3s, [&] { return (entry = find()) != nullptr; });
    QTest::qWait(500); // the group comes to rest open
    return entry ? scrolledTo(entry) : nullptr;
}

home::SideNavTile* RealSession::scrolledTo(home::SideNavTile* entry)
{
    QScrollArea* area = nullptr;
    for (QWidget* up = entry->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area)
        return entry;
    QWidget* port = area->viewport();
    const auto inSight = [&] { return port->rect().contains(QRect(entry->mapTo(port, QPoint()), entry->size())); };
    for (int notch = 0; notch < 40 && !inSight(); ++notch) {
        const QPoint at = port->rect().center();
        m_display->wheelDown(window().topLeft() + port->mapTo(m_reference.get(), at));
        QWheelEvent turn(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &turn);
        QTest::qWait(150);
    }
    return entry;
}

bool RealSession::open(home::AppSection section)
{
    home::SideNavTile* entry = tile(section);
    if (!entry)
        return false;
    const QString line = u"Home shell: section "_s + home::identifier(section);
    const qsizetype before = m_app->log().filter(line).size();
    m_display->click(onScreen(entry));
    entry->click();
    return within(10s, [&] { return m_app->log().filter(line).size() > before; });
}

QImage RealSession::windowPicture() const
{
    return m_display->screenshot().copy(window());
}

QImage RealSession::referencePicture() const
{
    return grabWidget(m_reference.get());
}

bool RealSession::sameScreen(const QString& name, std::chrono::milliseconds timeout, QStringList* faults)
{
    QImage wanted;
    QImage shown;
    double best = 0;
    const QDeadlineTimer deadline(timeout);
    do {
        QTest::qWait(100);
        wanted = referencePicture();
        shown = windowPicture();
        best = sameness(shown, wanted);
    } while (best <= 0.97 && !deadline.hasExpired());
    keepScreenshot(wanted, m_area, name + u"-offscreen"_s);
    keepScreenshot(shown, m_area, name);
    if (faults)
        *faults = legibilityFaults(m_reference.get());
    if (best <= 0.97)
        qWarning().noquote() << name << u"only"_s << best << u"of the window looks as expected"_s;
    return best > 0.97;
}

bool RealSession::within(std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

double RealSession::sameness(const QImage& a, const QImage& b, int tolerance)
{
    if (a.isNull() || a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            same += std::abs(qRed(p[column]) - qRed(q[column])) <= tolerance
                && std::abs(qGreen(p[column]) - qGreen(q[column])) <= tolerance
                && std::abs(qBlue(p[column]) - qBlue(q[column])) <= tolerance;
        }
    }
    return double(same) / (double(x.width()) * x.height());
}

} // namespace quillora::testing

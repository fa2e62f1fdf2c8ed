// The whole program as a person uses it: quillora-backend with the demonstration school, the real quillora on
// an X server of its own (platform "xcb"), driven only by X input events (xdotool) and judged by X screenshots
// (xwd) and its debug log. Each screen is compared with the same screen drawn off screen by this process at the
// same size. The pictures of every step are kept in test-artifacts/real-display.
#include "programs.h"
#include "x_display.h"

#include "app/root/quillora_app.h"
#include "app/root/startup.h"
#include "core/adaptive/motion.h"
#include "core/async/run_task.h"
#include "core/async/timeout.h"
#include "core/router/router_view.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "features/home/domain/app_section.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/side_nav_tile.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using quillora::testing::XDisplay;

namespace {

constexpr QSize windowSize(1280, 720);
const QString area = u"real-display"_s;

// The share of pixels that look the same in both pictures (no channel apart by more than `tolerance`), allowing
// for anti-aliasing and a text cursor; 0 for pictures of different sizes.
double sameness(const QImage& a, const QImage& b, int tolerance = 40)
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
            const bool close = std::abs(qRed(p[column]) - qRed(q[column])) <= tolerance
                && std::abs(qGreen(p[column]) - qGreen(q[column])) <= tolerance
                && std::abs(qBlue(p[column]) - qBlue(q[column])) <= tolerance;
            same += close;
        }
    }
    return double(same) / (double(x.width()) * x.height());
}

// Whether `condition` holds within `timeout`, tried every 100 ms. Unlike QTRY_*, which counts its steps rather
// than the time, so that a condition taking a screenshot (about half a second) would be tried for minutes.
bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Whether the reference's local store holds rows of `table`.
bool referenceHolds(const QString& table)
{
    if (!local::powerSyncDb.isAssigned())
        return false;
    const QString query = u"SELECT COUNT(*) AS n FROM "_s + table;
    return async::runTask(local::powerSyncDb->get(query)).value(0).toInt() > 0;
}

QCoro::Task<std::shared_ptr<session::BackendClient>> clientFor(QString url, QString key)
{
    auto client = std::make_shared<session::BackendClient>(session::BackendConfig {QUrl(url), key},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    co_await client->initialize();
    co_return client;
}

} // namespace

class TestRealDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_display = std::make_unique<XDisplay>(1280, 800);
        QVERIFY2(m_display->isRunning(), "Xvfb did not start");
        m_backend = std::make_unique<testing::BackendProcess>();
        const QList<testing::DemoAccount> accounts = m_backend->initDemo();
        for (const auto& account : accounts)
            if (account.roles.split(u',').contains(u"principal"_s))
                m_principal = account;
        QVERIFY2(!m_principal.code.isEmpty(), "the demonstration school printed no principal with a code");
        QVERIFY(m_backend->start());
        startReference();
        m_app = std::make_unique<testing::ApplicationProcess>(m_display->name(), *m_backend);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_backend.reset();
        m_display.reset();
    }

    void theSignInScreenAppearsWithinFiveSeconds()
    {
        const QImage expected = reference();
        testing::keepScreenshot(expected, area, u"01-sign-in-offscreen"_s);
        QVERIFY(m_app->start());
        // The program opens in four fifths of the screen, centred; the pictures are compared at one size.
        qulonglong shown = 0;
        QVERIFY(within(5s, [&] { return (shown = m_display->findWindow(u"Quillora"_s)) != 0; }));
        QCOMPARE(m_display->windowRect(shown), QRect(128, 80, 1024, 640));
        m_display->moveWindow(shown, QPoint(0, 0));
        m_display->resizeWindow(shown, windowSize.width(), windowSize.height());
        QVERIFY(within(5s, [&] { return m_display->windowRect(shown) == QRect(QPoint(0, 0), windowSize); }));
        expectSameScreen(u"01-sign-in"_s, 5000, [expected] { return expected; });
        QVERIFY(m_app->logged(u"Showing /sign-in"_s));
    }

    void aWrongPasswordShowsTheWrongCredentialsText()
    {
        signIn(m_principal.code, m_principal.password + u"x"_s);
        expectSameScreen(u"02-wrong-password"_s, 10000);
    }

    void anUnknownStaffCodeShowsItsText()
    {
        signIn(u"STF-999"_s, u"whatever1"_s);
        expectSameScreen(u"03-unknown-code"_s, 8000);
    }

    void thePrincipalSignsInByStaffCodeAndSeesTheirSections()
    {
        signIn(m_principal.code, m_principal.password);
        QVERIFY(m_app->waitForLog(u"Showing /home"_s, 15s));
        // A first sign-in asks for the legal documents' consent, in both.
        QPushButton* accept = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (accept = m_reference->findChild<QPushButton*>(u"consent_accept"_s)) && accept->isVisible(), 15000);
        expectSameScreen(u"04-consent"_s, 10000);
        const QImage consent = windowPicture();
        m_display->click(onScreen(accept->mapTo(m_reference.get(), accept->rect().center())));
        accept->click();
        QVERIFY(within(10s, [&] { return sameness(windowPicture(), consent) < 0.97; }));
        QStringList expected;
        for (const home::AppSection section : home::orderedSections(m_principal.roles.split(u','), std::nullopt))
            expected << home::identifier(section);
        QVERIFY2(m_app->waitForLog(u"Home shell: wide frame, sections "_s + expected.join(u", "_s), 10s),
            qPrintable(m_app->log().join(u'\n')));
        QTest::qWait(1500);
        m_home = windowPicture();
        testing::keepScreenshot(m_home, area, u"05-home"_s);
        QVERIFY(sameness(m_home, m_signInScreen) < 0.8);
        QVERIFY(testing::distinctColours(m_home) > 8);
    }

    void resizingSwitchesBetweenTheNarrowAndTheWideShell()
    {
        const qulonglong window = m_display->findWindow(u"Quillora"_s);
        m_display->resizeWindow(window, 599, windowSize.height());
        QVERIFY(m_app->waitForLog(u"Home shell: mobile frame"_s, 5s));
        QVERIFY(within(5s, [&] { return m_display->windowRect(window).width() == 599; }));
        QTest::qWait(800);
        const QImage narrow = windowPicture();
        testing::keepScreenshot(narrow, area, u"06-narrow"_s);
        QVERIFY(testing::distinctColours(narrow) > 8);
        m_display->resizeWindow(window, windowSize.width(), windowSize.height());
        QVERIFY(m_app->waitForLog(u"Home shell: wide frame"_s, 5s));
        QImage wide;
        QVERIFY(within(5s, [&] { return sameness(wide = windowPicture(), m_home) > 0.9; }));
        testing::keepScreenshot(wide, area, u"07-wide-again"_s);
    }

    // The principal's sections open from the side navigation with a click, each showing the school's own rows
    // as the reference, which synchronises the same school, draws them.
    void theSectionsOpenFromTheSideNavigation_data()
    {
        QTest::addColumn<home::AppSection>("section");
        // The query giving what is typed into the list's search, where the section has one.
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("searchField");
        // The button that opens the section's form of a new entry, and the form's field typed into.
        QTest::addColumn<QString>("addButton");
        QTest::addColumn<QString>("formField");
        const auto row = [](home::AppSection section, const QString& searched = {}, const QString& field = {},
                             const QString& add = {}, const QString& formField = {}) {
            QTest::newRow(qPrintable(home::identifier(section))) << section << searched << field << add << formField;
        };
        // In the order of the side navigation, which is only ever scrolled down.
        row(home::AppSection::admissions);
        row(home::AppSection::students, u"SELECT last_name FROM student ORDER BY last_name DESC LIMIT 1"_s,
            u"tableSearch"_s, u"studentsAdd"_s, u"firstName"_s);
        row(home::AppSection::classes);
        row(home::AppSection::teachers);
        row(home::AppSection::staff,
            u"SELECT p.full_name FROM person p JOIN staff_employment e ON e.person_id = p.id "
            "ORDER BY p.full_name DESC LIMIT 1"_s,
            u"staffSearch"_s);
        row(home::AppSection::payroll);
        row(home::AppSection::subjects);
    }
    void theSectionsOpenFromTheSideNavigation()
    {
        QFETCH(home::AppSection, section);
        // Both hold the school before the pages are compared.
        QVERIFY2(m_app->waitForLog(u"[sync] the device holds the server's rows"_s, 60s),
            qPrintable(m_app->log().join(u'\n')));
        QVERIFY(within(60s, [] { return referenceHolds(u"sub_class"_s); }));
        home::SideNavTile* tile = referenceTile(section);
        QVERIFY2(tile, qPrintable(home::identifier(section)));
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY2(m_app->waitForLog(u"Home shell: section "_s + home::identifier(section), 10s),
            qPrintable(m_app->log().join(u'\n')));
        expectSameScreen(u"11-"_s + home::identifier(section), 15000);

        // The list's search, typed into from the keyboard, narrows it in both alike.
        QFETCH(QString, searched);
        QFETCH(QString, searchField);
        if (searched.isEmpty())
            return;
        const auto found = async::runTask(local::powerSyncDb->getOptional(searched));
        const QString text = found ? found->value(0).toString() : QString();
        QVERIFY2(!text.isEmpty(), qPrintable(searched));
        QLineEdit* search = nullptr;
        for (auto* field : m_reference->findChildren<QLineEdit*>(searchField))
            if (field->isVisible())
                search = field;
        QVERIFY(search);
        const QImage unsearched = reference();
        typeIntoBoth(search, text);
        QVERIFY(within(5s, [&] { return sameness(reference(), unsearched, 0) < 0.999; }));
        expectSameScreen(u"12-"_s + home::identifier(section) + u"-searched"_s, 15000);

        // The form of a new entry opens from its button and takes what is typed into it.
        QFETCH(QString, addButton);
        if (addButton.isEmpty())
            return;
        QPushButton* add = nullptr;
        for (auto* button : m_reference->findChildren<QPushButton*>(addButton))
            if (button->isVisible())
                add = button;
        QVERIFY(add);
        m_display->click(onScreen(add->mapTo(m_reference.get(), add->rect().center())));
        add->click();
        expectSameScreen(u"13-"_s + home::identifier(section) + u"-form"_s, 15000);
        QFETCH(QString, formField);
        QLineEdit* first = nullptr;
        QVERIFY(within(5s, [&] {
            auto* field = m_reference->findChild<QWidget*>(formField);
            first = field ? field->findChild<QLineEdit*>() : nullptr;
            return first && first->isVisible();
        }));
        typeIntoBoth(first, u"Ada"_s);
        expectSameScreen(u"13-"_s + home::identifier(section) + u"-form-typed"_s, 15000);
    }

    // The principal prints the whole student list to a PDF file. The window goes on answering while the document
    // is made and written (the program measures the longest pause of its event loop), the file is the vector PDF
    // with its fonts embedded and its text searchable, and the whole print, from the title prompt's Return to
    // the closed file, takes no more than three times the print layer's making of the same document.
    void thePrincipalPrintsTheStudentListToAPdfFile()
    {
        // The side navigation was scrolled down to the last section: back to its top, in both.
        home::SideNavTile* any = nullptr;
        for (auto* shown : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
            if (shown->isVisible())
                any = shown;
        QScrollArea* column = nullptr;
        for (QWidget* up = any ? any->parentWidget() : nullptr; up && !column; up = up->parentWidget())
            column = qobject_cast<QScrollArea*>(up);
        QVERIFY(column);
        QWidget* port = column->viewport();
        for (int notch = 0; notch < 40 && column->verticalScrollBar()->value() > 0; ++notch) {
            const QPoint at = port->rect().center();
            m_display->wheelUp(onScreen(port->mapTo(m_reference.get(), at)));
            QWheelEvent turn(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(port, &turn);
            QTest::qWait(150);
        }
        home::SideNavTile* tile = referenceTile(home::AppSection::students);
        QVERIFY(tile);
        const auto studentsShown = [this] { return m_app->log().filter(u"Home shell: section students"_s).size(); };
        const qsizetype before = studentsShown();
        m_display->click(onScreen(tile->mapTo(m_reference.get(), tile->rect().center())));
        tile->click();
        QVERIFY(within(10s, [&] { return studentsShown() > before; }));
        expectSameScreen(u"14-students-again"_s, 15000);
        QLineEdit* search = visibleChild<QLineEdit>(u"tableSearch"_s);
        if (search && !search->text().isEmpty()) {
            m_display->click(onScreen(search->mapTo(m_reference.get(), search->rect().center())));
            m_display->key(u"ctrl+a"_s);
            m_display->key(u"BackSpace"_s);
            search->clear();
            expectSameScreen(u"14-students-unsearched"_s, 15000);
        }
        const int pupils
            = async::runTask(local::powerSyncDb->get(u"SELECT COUNT(*) AS n FROM student"_s)).value(0).toInt();
        QVERIFY(pupils >= 400);

        QPushButton* print = visibleChild<QPushButton>(u"tablePrint"_s);
        QVERIFY(print);
        const QImage list = windowPicture();
        m_display->click(onScreen(print->mapTo(m_reference.get(), print->rect().center())));
        QImage prompt;
        const bool asked = within(10s, [&] { return sameness(prompt = windowPicture(), list, 6) < 0.99; });
        testing::keepScreenshot(prompt, area, u"15-print-prompt"_s);
        QVERIFY(asked);
        QElapsedTimer clock;
        clock.start();
        m_display->key(u"Return"_s);
        QVERIFY2(m_app->waitForLog(u"\" done: "_s, 60s), qPrintable(m_app->log().join(u'\n')));
        const qint64 wall = clock.elapsed();
        const QString line = m_app->logLine(u"\" done: "_s);
        static const QRegularExpression figures(
            u"made in (\\d+) ms, done in (\\d+) ms, longest event-loop gap (\\d+) ms"_s);
        const QRegularExpressionMatch found = figures.match(line);
        QVERIFY2(found.hasMatch(), qPrintable(line));
        const qint64 made = found.captured(1).toLongLong();
        const qint64 done = found.captured(2).toLongLong();
        const qint64 gap = found.captured(3).toLongLong();
        qInfo().noquote()
            << u"Printing %1 pupils: made in %2 ms, done in %3 ms (%4 from the key), longest pause %5 ms"_s.arg(pupils)
                   .arg(made)
                   .arg(done)
                   .arg(wall)
                   .arg(gap);
        QVERIFY2(gap < 400, qPrintable(line));
        QVERIFY2(done <= 3 * qMax<qint64>(made, 1), qPrintable(line));
        testing::keepScreenshot(windowPicture(), area, u"16-printed"_s);

        const QStringList files = QDir(m_app->printFolder()).entryList({u"*.pdf"_s}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = QDir(m_app->printFolder()).filePath(files.first());
        QProcess fonts;
        fonts.start(u"pdffonts"_s, {file});
        QVERIFY(fonts.waitForFinished(10000));
        const QStringList fontLines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(fontLines.size() > 2, qPrintable(fontLines.join(u'\n')));
        for (const QString& font : fontLines.mid(2)) {
            // name, type, encoding, then "emb sub uni": the first of those three is "yes".
            const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
            QVERIFY2(columns.size() >= 5 && columns[columns.size() - 5] == u"yes", qPrintable(font));
        }
        QProcess text;
        text.start(u"pdftotext"_s, {file, u"-"_s});
        QVERIFY(text.waitForFinished(10000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        const QString last = async::runTask(
            local::powerSyncDb->get(u"SELECT last_name FROM student ORDER BY last_name DESC LIMIT 1"_s))
                                 .value(0)
                                 .toString();
        QVERIFY2(printed.contains(last), qPrintable(last));
        QVERIFY2(printed.contains(u"%1 records"_s.arg(pupils)), qPrintable(printed.left(2000)));
        const QString principal
            = async::runTask(local::powerSyncDb->get(u"SELECT p.full_name FROM person p JOIN role_assignment r ON "
                                                     "r.person_id = p.id WHERE r.role = 'principal' LIMIT 1"_s))
                  .value(0)
                  .toString();
        QVERIFY(!principal.isEmpty());
        QVERIFY2(printed.contains(u"Printed by "_s + principal), qPrintable(printed.left(2000)));
        // The top bar names the same person.
        auto* profile = visibleChild<QWidget>(u"profile_button"_s);
        QVERIFY(profile);
        QCOMPARE(profile->accessibleName(), principal);
    }

    void stoppingTheServerShowsTheConnectionBannerAndRestartingClearsIt()
    {
        // The banner's colours are close to the page's: compared strictly, it is a band of several hundred
        // pixels in width changed, and the page below moves down.
        constexpr int strict = 6;
        const QImage before = windowPicture();
        m_backend->stop();
        QVERIFY2(m_app->waitForLog(u"[sync] pull failed"_s, 20s), qPrintable(m_app->log().join(u'\n')));
        QImage shown;
        const bool banner = within(10s, [&] { return sameness(shown = windowPicture(), before, strict) < 0.97; });
        testing::keepScreenshot(shown, area, u"08-server-stopped"_s);
        QVERIFY(banner);
        // Once the server answers again the band goes within a retry, not after a grown back-off.
        QVERIFY(m_backend->start());
        const bool cleared = within(3s, [&] { return sameness(shown = windowPicture(), before, strict) > 0.995; });
        testing::keepScreenshot(shown, area, u"09-server-back"_s);
        QVERIFY(cleared);
    }

    void signingOutReturnsToTheSignInScreen()
    {
        // File, then its first entry, "Sign out".
        auto* menu = m_reference->findChild<QMenuBar*>();
        QVERIFY(menu && !menu->actions().isEmpty());
        const QRect file = menu->actionGeometry(menu->actions().first());
        m_display->click(onScreen(menu->mapTo(m_reference.get(), file.center())));
        QTest::qWait(300);
        m_display->key(u"Down"_s);
        m_display->key(u"Return"_s);
        QVERIFY(m_app->waitForLog(u"Showing /sign-in"_s, 10s));
        expectSameScreen(u"10-signed-out"_s, 5000, [this] { return m_signInScreen; });
    }

private:
    // The same program drawn off screen by this process, in a window of the same size, against the same server.
    void startReference()
    {
        m_reference = std::make_unique<QWidget>();
        m_reference->resize(windowSize);
        m_reference->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_reference.get()));
        // The product's service (sign-in codes) is found the way the program finds it.
        qputenv("QUILLORA_BACKEND_URL", m_backend->url().toUtf8());
        app::StartupSteps steps = app::StartupSteps::standard();
        steps.backend = [url = m_backend->url(), key = m_backend->publicKey()] { return clientFor(url, key); };
        steps.registerPurges = {};
        steps.openPreferences = [] { return std::make_unique<QSettings>(u"Quillora"_s, u"RealDisplayTest"_s); };
        steps.errorReporter = {};
        async::runTask(async::withTimeout(app::startApplication(m_reference.get(), std::move(steps)), 10s));
        QTRY_VERIFY(referencePage<sign_in::SignInScreen>());
        QTest::qWait(1500); // the entrances come to rest
        m_signInScreen = reference();
    }

    template <typename Page> Page* referencePage() const
    {
        auto* root = m_reference->findChild<app::QuilloraApp*>();
        return root ? qobject_cast<Page*>(root->routerView()->currentPage()) : nullptr;
    }

    QImage reference() const { return testing::grabWidget(m_reference.get()); }

    // The reference's side navigation entry of `section`, its foldable group opened when it is inside.
    home::SideNavTile* referenceTile(home::AppSection section)
    {
        const QString label = home::localizedLabel(section, widgets::uiTexts());
        const auto find = [&]() -> home::SideNavTile* {
            for (auto* tile : m_reference->findChildren<home::SideNavTile*>(u"sidebar_tile"_s))
                if (tile->isVisible() && tile->item().label == label)
                    return tile;
            return nullptr;
        };
        if (home::SideNavTile* tile = find())
            return scrolledTo(tile);
        auto* fold = m_reference->findChild<home::SideNavTile*>(u"sidebar_fold"_s);
        if (!fold || !fold->isVisible())
            return nullptr;
        m_display->click(onScreen(fold->mapTo(m_reference.get(), fold->rect().center())));
        fold->click();
        home::SideNavTile* tile = nullptr;
        within(3s, [&] { return (tile = find()) != nullptr; });
        QTest::qWait(500); // the group comes to rest open
        return tile ? scrolledTo(tile) : nullptr;
    }

    // Turns the wheel over the column holding `entry`, in the real window and the reference alike, until the
    // entry is in sight.
    home::SideNavTile* scrolledTo(home::SideNavTile* entry)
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
            m_display->wheelDown(onScreen(port->mapTo(m_reference.get(), at)));
            QWheelEvent turn(QPointF(at), QPointF(port->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(port, &turn);
            QTest::qWait(150);
        }
        return entry;
    }

    template <typename Widget> Widget* visibleChild(const QString& name) const
    {
        for (auto* child : m_reference->findChildren<Widget*>(name))
            if (child->isVisible())
                return child;
        return nullptr;
    }

    QRect window() const { return m_display->windowRect(m_display->findWindow(u"Quillora"_s)); }
    QImage windowPicture() const { return m_display->screenshot().copy(window()); }
    QPoint onScreen(QPoint inWindow) const { return window().topLeft() + inWindow; }

    QLineEdit* referenceInput(const QString& field) const
    {
        auto* screen = referencePage<sign_in::SignInScreen>();
        QWidget* shown = screen ? screen->currentLayout() : nullptr;
        QWidget* box = shown ? shown->findChild<QWidget*>(field) : nullptr;
        return box ? box->findChild<QLineEdit*>() : nullptr;
    }

    // The sign-in screen's `field`, typed into in both.
    void typeInto(const QString& field, const QString& text)
    {
        QLineEdit* input = referenceInput(field);
        QVERIFY(input);
        typeIntoBoth(input, text);
    }

    // Clicks into the real window where the reference has `input`, replaces its text and types `text`; the
    // reference gets the same text.
    void typeIntoBoth(QLineEdit* input, const QString& text)
    {
        m_display->click(onScreen(input->mapTo(m_reference.get(), input->rect().center())));
        m_display->key(u"ctrl+a"_s);
        m_display->key(u"BackSpace"_s);
        m_display->type(text);
        input->setFocus();
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    // Signs in with these texts in both the real window and the reference.
    void signIn(const QString& identifier, const QString& password)
    {
        typeInto(u"email_field"_s, identifier);
        typeInto(u"password_field"_s, password);
        m_display->key(u"Return"_s);
        auto* reference = referencePage<sign_in::SignInScreen>();
        QVERIFY(reference);
        reference->submit();
    }

    // The real window comes to show what `expected` (by default what the reference shows now) shows; the
    // pictures are kept either way.
    void expectSameScreen(const QString& name, int timeout, std::function<QImage()> expected = {})
    {
        if (!expected)
            expected = [this] { return reference(); };
        QImage wanted;
        QImage shown;
        double best = 0;
        QDeadlineTimer deadline(timeout);
        do {
            QTest::qWait(100);
            wanted = expected();
            shown = windowPicture();
            best = sameness(shown, wanted);
        } while (best <= 0.97 && !deadline.hasExpired());
        testing::keepScreenshot(wanted, area, name + u"-offscreen"_s);
        testing::keepScreenshot(shown, area, name);
        QVERIFY2(best > 0.97, qPrintable(u"%1: only %2 of the window looks as expected"_s.arg(name).arg(best)));
        // What the window shows can be read: the reference's widgets, now drawn as the window draws them.
        QUILLORA_VERIFY_LEGIBLE(m_reference.get(), name);
    }

    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<testing::BackendProcess> m_backend;
    std::unique_ptr<testing::ApplicationProcess> m_app;
    std::unique_ptr<QWidget> m_reference;
    testing::DemoAccount m_principal;
    QImage m_signInScreen;
    QImage m_home;
};

QTEST_MAIN(TestRealDisplay)
#include "test_real_display.moc"

/*
 * Drives the sign-in screen in a window at several sizes, checking what it sends, stores and
 * shows. Most tests go through open(), where a fake sign-in records the calls and returns a
 * prepared outcome; throughTheAuthController() puts the auth controller in its place and lets the
 * fake backend answer the token request. The fake secure storage stands for the remembered login:
 * a test fills it before the screen opens and reads it after the sign-in. Theme, animations and
 * interface language reach beyond one screen, so cleanup() puts them back after a test.
 */
#include "support/sign_in_fixture.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/motion.h"
#include "core/async/run_task.h"
#include "core/localization/user_language_controller.h"
#include "core/print/pdf_theme.h"
#include "core/session/backend_client.h"
#include "core/session/backend_error.h"
#include "core/session/session_store.h"
#include "core/theme/theme_mode_controller.h"
#include "core/widgets/brand_header.h"
#include "core/widgets/language_controls.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/sign_in/data/saved_login_store.h"
#include "features/sign_in/presentation/card_preview_layer.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "features/sign_in/presentation/sign_in_mobile.h"
#include "features/sign_in/presentation/sign_in_screen.h"
#include "features/sign_in/presentation/sign_in_wide.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace sign_in_test;
using quillora::sign_in::SavedLoginStore;
using quillora::sign_in::SignInScreen;
using Phase = quillora::sign_in::SignInSnapshot::Phase;
using quillora::widgets::BrandHeader;

namespace {

// Taken from the store itself, so that the tests fill and read the same entries as the screen
// does.
const QString identifierKey = SavedLoginStore::identifierKey;
const QString passwordKey = SavedLoginStore::passwordKey;

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_service;
    // Handed to the scope in open() and kept here as well, so that a test can set the outcome
    // beforehand and read the calls afterwards.
    std::shared_ptr<FakeSignIn> m_signIn;
    // Registered once by address in initTestCase(), so it has to stay the same object for the
    // whole run; init() empties it in place.
    FakeSecureStorage m_storage;
    // Declared before the window: members are destroyed in reverse order, so the window would go
    // first here too, as in cleanup().
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Set by open() or by throughTheAuthController(), and not to be used once cleanup() has taken
    // the window down.
    SignInScreen* m_screen = nullptr;
    // The location and extra value of the navigations asked for, in order. The callback given in
    // open() fills it instead of leaving the screen.
    QList<std::pair<QString, QVariant>> m_navigations;
    // The interface language, which the program takes from the device's as the screen is opened.
    std::optional<quillora::testing::ShownLanguage> m_shown;

    // Needs the fakes from init(). Outcomes, stored values and the animation setting have to be in
    // place before the call, as the screen begins reading the remembered pair when it is opened.
    void open(int width = 1280, int height = 800, QLocale::Language language = QLocale::English)
    {
        // Comes before the screen is built, so that its texts are made in the right language from
        // the start.
        m_shown.emplace(language == QLocale::French);
        m_scope = makeScope(*m_service, m_signIn, language);
        m_screen = new SignInScreen([this](const QString& location, const QVariant& extra) {
            m_navigations.append({location, extra});
        });
        m_window = windowWith(m_screen, width, height);
    }
    // Asked of the screen on each call, so that lookups by object name search the layout now in
    // use, wide or narrow.
    QWidget* layout() const { return m_screen->currentLayout(); }
    // The narrow layout's brand header, once it has taken its height.
    BrandHeader* narrowHeader(int expected)
    {
        // Null means that the window was wide enough for another layout, which callers check
        // before they go on.
        auto* mobile = qobject_cast<quillora::sign_in::SignInMobile*>(layout());
        if (!mobile)
            return nullptr;
        // A height that is not reached in time gives a warning with both numbers, and the header
        // is returned all the same; the caller's own comparison then fails the test.
        if (!QTest::qWaitFor([&] { return mobile->header()->height() == expected; }))
            qWarning("header %d high, %d expected", mobile->header()->height(), expected);
        return mobile->header();
    }
    void type(const QString& identifier, const QString& password)
    {
        // Keys are added to what the field holds, so a form filled from the store has to be
        // cleared before this is called.
        QTest::keyClicks(fieldOf(layout(), u"email_field"_s), identifier);
        QTest::keyClicks(fieldOf(layout(), u"password_field"_s), password);
    }
    void submit() { QTest::mouseClick(layout()->findChild<QPushButton*>(u"sign_in_button"_s), Qt::LeftButton); }
    void answerResolve(int status, const QByteArray& body)
    {
        // Status and body are copied into the handler, which is called long after this function
        // has returned. Call it before the form is submitted.
        m_service->on("POST", "/auth/resolve-login",
            [status, body](const FakeBackend::Request&) { return FakeBackend::json(status, body); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // QUILLORA_TEST_ASSETS has to expand to a string literal, since QStringLiteral takes
        // nothing else.
        quillora::print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        setUpTheme();
        quillora::platform::setMessengerForTesting(&m_storage);
    }
    void init()
    {
        m_service = std::make_unique<FakeBackend>();
        m_signIn = std::make_shared<FakeSignIn>();
        // The storage is emptied, not replaced, because its address stays registered. The failing
        // flag is reset too, as openingFillsARememberedPair() raises it.
        m_storage.values.clear();
        m_storage.failing = false;
        m_navigations.clear();
    }
    void cleanup()
    {
        // The window goes before the scope its screen was built on, and the interface language is
        // released last, when no screen is left to show it.
        m_window.reset();
        m_scope.reset();
        m_shown.reset();
        // Motion is one instance for the whole process, and a row of
        // narrowHeaderCollapsesWhileTyping() turns it off. Qt Test calls cleanup() after a failed
        // row too, so later tests start with animations on.
        quillora::adaptive::Motion::instance().setAnimationsEnabled(true);
        if (quillora::theme::currentTheme().mode != quillora::theme::ThemeMode::light)
            quillora::theme::applyTheme(quillora::theme::ThemeMode::light);
    }

    // A code or phone goes to the product's service first; an e-mail address goes straight to the sign-in.
    void signInByIdentifier_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("resolveBody"); // empty: no request
        QTest::addColumn<QString>("signedInAs"); // empty: no sign-in
        QTest::addColumn<QString>("message");
        // The blanks around the code are typed but not sent: " STF-001 " goes out as "STF-001".
        QTest::newRow("staff code") << u" STF-001 "_s << 200 << QByteArray(R"({"email":"stf001@school.cm"})")
                                    << QByteArray(R"({"identifier":"STF-001"})") << u"stf001@school.cm"_s << QString();
        QTest::newRow("unknown code") << u"STF-404"_s << 404 << QByteArray(R"({"error":"not_found"})")
                                      << QByteArray(R"({"identifier":"STF-404"})") << QString()
                                      << u"No account found for that code or phone."_s;
        QTest::newRow("answer without e-mail")
            << u"677000111"_s << 200 << QByteArray("{}") << QByteArray(R"({"identifier":"677000111"})") << QString()
            << u"Could not reach the server. Try again."_s;
        // Status 0 marks a row without a prepared answer, as no request is expected. The trailing
        // blank is still trimmed before the sign-in.
        QTest::newRow("e-mail address") << u"ann@school.cm "_s << 0 << QByteArray() << QByteArray()
                                        << u"ann@school.cm"_s << QString();
    }
    void signInByIdentifier()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, resolveBody);
        QFETCH(QString, signedInAs);
        QFETCH(QString, message);
        // Without this handler the e-mail row has nothing set up to resolve a login, which fits
        // its empty resolveBody.
        if (status)
            answerResolve(status, answer);
        open();
        type(typed, u"secret pw"_s);
        submit();
        // A failed lookup has to end before the sign-in: the message appears, no call is recorded,
        // and the field keeps the text exactly as typed for another try.
        if (signedInAs.isEmpty()) {
            QTRY_COMPARE(quillora::widgets::transientMessageIn(m_screen), message);
            QVERIFY(m_signIn->calls.isEmpty());
            QCOMPARE(fieldOf(layout(), u"email_field"_s)->text(), typed);
        } else {
            QTRY_COMPARE(m_signIn->calls.size(), 1);
            QCOMPARE(m_signIn->calls[0].email, signedInAs);
            QCOMPARE(m_signIn->calls[0].password, u"secret pw"_s);
        }
        // Read after the waits above, when the lookup is over. Its count is 1 for a code or phone
        // and 0 for an e-mail address.
        const auto requests = m_service->requestsTo("/auth/resolve-login");
        QCOMPARE(requests.size(), resolveBody.isEmpty() ? 0 : 1);
        if (!resolveBody.isEmpty()) {
            // Parsed and printed again in compact form, so that spacing in the body makes no
            // difference.
            QCOMPARE(QJsonDocument::fromJson(requests[0].body).toJson(QJsonDocument::Compact), resolveBody);
            QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/json"));
            QVERIFY(requests[0].header("Authorization").isEmpty());
        }
    }

    void fieldsAreValidated_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("identifierError");
        QTest::addColumn<QString>("passwordError");
        // With the next row this pins the limit: five characters are refused, six raise no
        // password error.
        QTest::newRow("five characters") << u"ann@school.cm"_s << u"12345"_s << QString() << u"Password too short"_s;
        // Three blanks count as an empty identifier, because it is trimmed before the check.
        QTest::newRow("blank identifier")
            << u"   "_s << u"123456"_s << u"Enter your email, code, or phone"_s << QString();
    }
    void fieldsAreValidated()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, identifierError);
        QFETCH(QString, passwordError);
        open();
        type(identifier, password);
        submit();
        QCOMPARE(fieldError(layout(), u"email_field"_s), identifierError);
        QCOMPARE(fieldError(layout(), u"password_field"_s), passwordError);
        // Lets work started by mistake run first; without it the two lists could be empty just
        // because nothing had been sent yet.
        quillora::testing::settle();
        QVERIFY(m_signIn->calls.isEmpty());
        QVERIFY(m_service->requests.isEmpty());
    }

    void wrongPasswordShowsTheRefusal()
    {
        // The fake sign-in returns this at the end of the call. The screen is expected to show its
        // own wording for the refusal, not the exception's "Invalid login credentials".
        m_signIn->outcome = {Phase::signedOut,
            std::make_exception_ptr(
                quillora::session::AuthException(400, u"invalid_credentials"_s, u"Invalid login credentials"_s))};
        open();
        type(u"ann@school.cm"_s, u"wrong-password"_s);
        submit();
        // The box is there before the answer comes, so it can be looked up once and its text
        // waited for.
        const auto* error = layout()->findChild<quillora::sign_in::ErrorBox*>(u"sign_in_error"_s);
        QTRY_COMPARE(error->text(),
            u"That email or code and password do not match. Check them and try again. Staff and students sign in "
            "with their code."_s);
    }

    // After a sign-in that went through, the box decides: ticked stores what was typed, unticked forgets; a
    // refused sign-in leaves the store alone.
    void rememberedSignIn_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("storedIdentifier");
        QTest::addColumn<QString>("storedPassword");
        QTest::newRow("ticked, signed in") << true << true << u"STF-001"_s << u"pass word1"_s;
        QTest::newRow("unticked, signed in") << false << true << QString() << QString();
        QTest::newRow("ticked, refused") << true << false << u"old-id"_s << u"old-pw"_s;
        QTest::newRow("unticked, refused") << false << false << u"old-id"_s << u"old-pw"_s;
    }
    void rememberedSignIn()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, accepted);
        QFETCH(QString, storedIdentifier);
        QFETCH(QString, storedPassword);
        // Each row starts with an old pair in the store, so that storing, forgetting and leaving
        // alone end in three different states.
        m_storage.values = {{identifierKey, u"old-id"_s}, {passwordKey, u"old-pw"_s}};
        answerResolve(200, R"({"email":"stf001@school.cm"})");
        // An accepted sign-in is a snapshot in the loading phase without an error; the ticked row
        // expects the pair to be stored on that alone. The refused one carries an exception.
        m_signIn->outcome = accepted ? quillora::sign_in::SignInSnapshot {Phase::loading, nullptr}
                                     : quillora::sign_in::SignInSnapshot {
                                         Phase::signedOut, std::make_exception_ptr(std::runtime_error("refused"))};
        open();
        // The remembered pair filled the form and ticked the box: start again from what the test types.
        auto* box = layout()->findChild<QCheckBox*>(u"remember_password"_s);
        // The stored pair is read after the screen opens. Clearing the fields before that has
        // finished would let the old values come in over the typed ones.
        QTRY_VERIFY(box->isChecked());
        fieldOf(layout(), u"email_field"_s)->clear();
        fieldOf(layout(), u"password_field"_s)->clear();
        // QLineEdit::clear() does not emit textEdited, so the screen is also told directly that
        // both values are empty.
        m_screen->setIdentifier({});
        m_screen->setPassword({});
        // The box starts ticked, so one click unticks it. The click goes near the top left corner,
        // because the middle of a wide check box can lie outside the part that reacts.
        if (!ticked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(box->isChecked(), ticked);
        // The two trailing blanks are expected to be gone in the store, while the blank inside the
        // password stays.
        type(u"STF-001  "_s, u"pass word1"_s);
        submit();
        QTRY_COMPARE(m_signIn->calls.size(), 1);
        // In the refused rows the store already holds the expected old pair, so the comparison
        // below would pass at once. Waiting for the end of the sign-in gives a wrong write the
        // time to show.
        if (!accepted)
            QTRY_VERIFY(!m_screen->busy());
        QTRY_COMPARE(m_storage.values.value(identifierKey), storedIdentifier);
        QCOMPARE(m_storage.values.value(passwordKey), storedPassword);
        // value() returns an empty text for a missing key as well as for a stored empty one, so
        // this makes sure that forgetting removes the entry.
        QCOMPARE(m_storage.values.contains(identifierKey), !storedIdentifier.isEmpty());
    }

    void openingFillsARememberedPair_data()
    {
        QTest::addColumn<QStringList>("stored"); // identifier, password; an empty text is not stored
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("failing");
        // Both texts come back unchanged, with the blanks inside the phone number and around the
        // password.
        QTest::newRow("both") << QStringList {u"677 000 111"_s, u" pw with blanks "_s} << true << false;
        // Half a pair is not used: the identifier field stays empty too and the box unticked.
        QTest::newRow("identifier only") << QStringList {u"677000111"_s, QString()} << false << false;
        QTest::newRow("store unavailable") << QStringList {u"677000111"_s, u"pw"_s} << false << true;
    }
    void openingFillsARememberedPair()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, filled);
        QFETCH(bool, failing);
        if (!stored[0].isEmpty())
            m_storage.values.insert(identifierKey, stored[0]);
        if (!stored[1].isEmpty())
            m_storage.values.insert(passwordKey, stored[1]);
        // Set after the values are in place and before the screen opens, so the pair exists but
        // reading it fails.
        m_storage.failing = failing;
        open();
        // Two of the rows expect that nothing happens, which cannot be waited for as a condition,
        // so pending work is run to its end instead.
        quillora::testing::settle();
        QCOMPARE(fieldOf(layout(), u"email_field"_s)->text(), filled ? stored[0] : QString());
        QCOMPARE(fieldOf(layout(), u"password_field"_s)->text(), filled ? stored[1] : QString());
        QCOMPARE(layout()->findChild<QCheckBox*>(u"remember_password"_s)->isChecked(), filled);
    }

    void resetLinkHandsOnTheTrimmedIdentifier()
    {
        open();
        QTest::keyClicks(fieldOf(layout(), u"email_field"_s), u"  K7QD-MX4P "_s);
        QTest::mouseClick(layout()->findChild<QPushButton*>(u"reset_code_link"_s), Qt::LeftButton);
        // The screen does not change the page itself: it calls the callback from open() with the
        // route, and the trimmed identifier travels as the extra value.
        QCOMPARE(m_navigations.size(), 1);
        QCOMPARE(m_navigations[0].first, u"/reset-password"_s);
        QCOMPARE(m_navigations[0].second.toString(), u"K7QD-MX4P"_s);
    }

    // The layout by window size; each kept as an image in both languages, the narrow one in both themes too.
    void layoutsBySize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("brandPanel");
        QTest::addColumn<QString>("heading");
        QTest::newRow("1280 en") << 1280 << 800 << QLocale::English << false << u"sign_in_wide"_s << true
                                 << u"Welcome back"_s;
        QTest::newRow("1280 fr") << 1280 << 800 << QLocale::French << false << u"sign_in_wide"_s << true
                                 << u"Bon retour"_s;
        QTest::newRow("599 en") << 599 << 900 << QLocale::English << false << u"sign_in_mobile"_s << false
                                << u"Welcome back"_s;
        QTest::newRow("599 fr") << 599 << 900 << QLocale::French << false << u"sign_in_mobile"_s << false
                                << u"Bon retour"_s;
        QTest::newRow("599 en dark") << 599 << 900 << QLocale::English << true << u"sign_in_mobile"_s << false
                                     << u"Welcome back"_s;
        QTest::newRow("599 fr dark") << 599 << 900 << QLocale::French << true << u"sign_in_mobile"_s << false
                                     << u"Bon retour"_s;
        // With the next row this fixes the edge of the brand panel: at 839 the wide layout stands
        // without it, at 840 it appears.
        QTest::newRow("839 en") << 839 << 800 << QLocale::English << false << u"sign_in_wide"_s << false
                                << u"Welcome back"_s;
        QTest::newRow("840 en") << 840 << 800 << QLocale::English << false << u"sign_in_wide"_s << true
                                << u"Welcome back"_s;
    }
    void layoutsBySize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QLocale::Language, language);
        QFETCH(bool, dark);
        QFETCH(QString, layout);
        QFETCH(bool, brandPanel);
        QFETCH(QString, heading);
        // The theme is applied before the screen is built, and the new scope's theme mode is
        // toggled after it. cleanup() goes back to light.
        if (dark)
            quillora::theme::applyTheme(quillora::theme::ThemeMode::dark);
        open(width, height, language);
        if (dark)
            quillora::theme::themeModeProvider.notifier(*m_scope).toggle();
        // The row's text named layout hides the method of the same name, hence this->.
        QTRY_COMPARE(this->layout()->objectName(), layout);
        if (auto* wide = qobject_cast<quillora::sign_in::SignInWide*>(this->layout()))
            QCOMPARE(wide->brandPanelShown(), brandPanel);
        // One visible label with the right text is enough. isVisibleTo() leaves out labels that
        // are hidden inside the layout.
        bool headingShown = false;
        for (const QLabel* label : this->layout()->findChildren<QLabel*>())
            headingShown = headingShown || (label->text() == heading && label->isVisibleTo(m_window.get()));
        QVERIFY(headingShown);
        // The widths 839 and 840 serve the panel check alone and leave no picture. The wait keeps
        // a half-finished entrance out of the image.
        if (width == 1280 || width == 599) {
            QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
            // The language is cut to its two letters, so 599 in dark French gives
            // sign_in_599_fr_dark.png.
            const QString name = u"sign_in_%1_%2%3.png"_s.arg(width).arg(
                QLocale(language).name().left(2), dark ? u"_dark"_s : QString());
            QVERIFY(m_window->grab().save(artifactPath(name)));
        }
    }

    // The screen stays legible with the brand panel's card picture, at both widths, in both languages and themes;
    // the wide layout draws the card, tilted, beyond the panel's right and bottom edges.
    void legibleWithTheCardPreview_data() { quillora::testing::addPageScreenshotRows(); }
    void legibleWithTheCardPreview()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(bool, dark);
        const quillora::testing::RowTheme theme;
        const quillora::testing::ShownLanguage shown(french);
        open(width, 800, french ? QLocale::French : QLocale::English);
        if (dark)
            quillora::theme::themeModeProvider.notifier(*m_scope).toggle();
        // The card is measured and the picture taken once the entrances have come to rest, not on
        // their way.
        QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
        auto* preview = m_window->findChild<quillora::sign_in::CardPreviewLayer*>();
        // The same edge of 840 as in layoutsBySize(): from there on the brand panel, and with it
        // the card, is shown.
        if (width >= 840) {
            QVERIFY(preview && preview->isVisibleTo(m_window.get()));
            // The device-independent size makes this hold on dense displays too: a picture 800
            // pixels wide at a ratio of 2 counts as 400.
            QCOMPARE(preview->card().deviceIndependentSize().width(), 400.0);
            const QRectF card = preview->cardRect();
            // The card has to stick out by exactly 70 on the right and by at least 260 at the
            // bottom.
            QCOMPARE(card.right(), preview->width() + 70.0);
            QVERIFY(card.bottom() >= preview->height() + 260.0);
        } else {
            // In a narrow window the layer may be missing altogether or be there and hidden.
            QVERIFY(!preview || !preview->isVisibleTo(m_window.get()));
        }
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(m_window.get()), u"sign_in"_s,
            u"card-preview-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"sign-in with the card preview"_s);
    }

    // At the window's first size and at 1280 × 800, in both languages, the tilted card lies under the three
    // selling points: none of their text is drawn over, and the card still shows.
    void theCardStaysUnderTheSellingPoints_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("french");
        // Two sizes in two languages make four rows, with names such as "1024x640 fr".
        for (const auto& [width, height] : {std::pair(1024, 640), std::pair(1280, 800)}) {
            for (const bool french : {false, true})
                QTest::addRow("%dx%d %s", width, height, french ? "fr" : "en") << width << height << french;
        }
    }
    void theCardStaysUnderTheSellingPoints()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, french);
        const quillora::testing::ShownLanguage shown(french);
        open(width, height, french ? QLocale::French : QLocale::English);
        QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
        auto* preview = m_window->findChild<quillora::sign_in::CardPreviewLayer*>();
        QVERIFY(preview && preview->isVisibleTo(m_window.get()));
        const QRectF card = preview->turnedCardBounds();
        // The labels are searched from the layer's parent, since they lie beside the layer and not
        // in it. The count makes sure that the loop below does not pass for want of labels.
        const QList<QLabel*> points = preview->parentWidget()->findChildren<QLabel*>(u"brand_point"_s);
        QCOMPARE(points.size(), 3);
        for (const QLabel* point : points) {
            // geometry() is relative to the label's own parent and the card's bounds are compared
            // with it as they are, so both need the same origin.
            const QRect text = point->geometry();
            QVERIFY2(card.top() > text.bottom(),
                qPrintable(u"the card's top %1 over the point ending at %2"_s.arg(card.top()).arg(text.bottom())));
        }
        // Keeps the card from passing the loop by sliding out of sight: in a layer 640 high its
        // top has to lie above 560.
        QVERIFY(card.top() < preview->height() - 80);
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(m_window.get()), u"sign_in"_s,
            u"card-under-points-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // The screen opened in the other language, then switched to the row's, shows the texts of the screen built in
    // the row's language, and stays legible.
    void theScreenFollowsALanguageSwitch_data() { quillora::testing::addPageScreenshotRows(); }
    void theScreenFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const quillora::testing::RowTheme theme;
        const auto openApart = [this, width](bool inFrench) {
            // The scope comes first in the pair, so the window, as the second member, is destroyed
            // before it.
            std::pair<std::unique_ptr<state::ProviderScope>, std::unique_ptr<QWidget>> opened;
            opened.first = makeScope(*m_service, m_signIn, inFrench ? QLocale::French : QLocale::English);
            opened.second = windowWith(new SignInScreen({}), width, 800);
            return opened;
        };
        // Held in an optional so that the first language can be released before the second is set.
        // It is declared before both screens and so outlives them.
        std::optional<quillora::testing::ShownLanguage> shown(std::in_place, !french);
        const auto switched = openApart(!french);
        QTRY_VERIFY(quillora::testing::entrancesAtRest(switched.second.get()));
        // As the program does: the user's choice of language, and the interface's texts following it.
        quillora::async::runTask(quillora::l10n::userLanguageProvider.notifier(*switched.first)
                                     .set(quillora::l10n::AppLanguage::fromCode(french ? u"fr"_s : u"en"_s)));
        // The old language is given up before the new one is taken, so that the two do not
        // overlap.
        shown.reset();
        shown.emplace(french);
        // The choice of language runs as a task, so pending work is finished before the second
        // screen is built and the texts are compared.
        quillora::testing::settle();
        const auto built = openApart(french);
        QTRY_VERIFY(quillora::testing::entrancesAtRest(built.second.get()));
        QUILLORA_VERIFY_SAME_TEXTS(switched.second.get(), built.second.get(), u"sign-in"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.second.get(), u"sign-in after a language switch"_s);
    }

    // The narrow header takes 0.4 of the window's height, within 232 to 330, and the form card reaches 26 up
    // over its lower edge, drawn over it.
    void narrowHeaderHeight_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("expected");
        // Four tenths of 500 is 200, raised to 232; of 700 it is 280, within the limits; of 900 it
        // is 360, cut to 330.
        QTest::newRow("500: at least 232") << 500 << 232;
        QTest::newRow("700: 0.4 of it") << 700 << 280;
        QTest::newRow("900: at most 330") << 900 << 330;
    }
    void narrowHeaderHeight()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, expected);
        open(599, windowHeight);
        BrandHeader* header = narrowHeader(expected);
        QVERIFY(header);
        // narrowHeader() returns the header even when its wait runs out, so the height is checked
        // again here.
        QCOMPARE(header->height(), expected);
        QCOMPARE(header->mapTo(m_window.get(), QPoint(0, 0)), QPoint(0, 0));
        // The cast holds because narrowHeader() returned a header, which it does for a
        // SignInMobile and nothing else.
        const auto* mobile = static_cast<quillora::sign_in::SignInMobile*>(layout());
        QCOMPARE(mobile->formCard()->mapTo(m_window.get(), QPoint(0, 0)).y(), expected - 26);
        QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
        // Where the card lies over the header's last visible row, the window shows the card.
        const QImage window = m_window->grab().toImage();
        // The header is grabbed by itself to prove that it is dark at this point. It starts at the
        // window's corner, so the same point fits both images, and a light pixel in the window
        // must come from the card.
        const QImage alone = header->grab().toImage();
        const QPoint overlap(300, expected - 26);
        QVERIFY(alone.pixelColor(overlap).lightness() < 80);
        QVERIFY2(window.pixelColor(overlap).lightness() > 150, qPrintable(window.pixelColor(overlap).name()));
    }

    // Below the header's curved lower edge the header is transparent: square at the top, cut 25.3 above the
    // bottom with the lower corners rounded to 32.
    void narrowHeaderIsClippedToItsSweep()
    {
        open(599, 900);
        BrandHeader* header = narrowHeader(330);
        QVERIFY(header);
        QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
        // Drawn without the window's background behind it.
        QImage image(header->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared for the alpha checks to
        // mean anything.
        image.fill(Qt::transparent);
        header->render(&image, {}, {}, QWidget::DrawChildren);
        QVERIFY(image.save(artifactPath(u"sign_in_brand_header.png"_s)));
        const int w = image.width();
        const int h = image.height();
        // With a height of 330 the cut lies at 304.7 and the left corner's centre at (32, 272.7).
        // The point (8, 303) is about 38.7 away from it, beyond the radius of 32, so it has to be
        // clear.
        for (const QPoint clear : {QPoint(2, h - 30), QPoint(w - 3, h - 30), QPoint(w / 2, h - 20), QPoint(0, h - 1),
                 QPoint(w - 1, h - 1), QPoint(8, h - 27)})
            QVERIFY2(image.pixelColor(clear).alpha() == 0, qPrintable(u"(%1, %2)"_s.arg(clear.x()).arg(clear.y())));
        // The points just inside the shape: (1, 270) lies above the start of the curve, and (40,
        // 303) is past the corner and still above the cut. They have to be opaque and more blue
        // than red.
        for (const QPoint shown : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(1, h - 60), QPoint(w - 2, h - 60),
                 QPoint(w / 2, h - 27), QPoint(40, h - 27)}) {
            const QColor color = image.pixelColor(shown);
            QVERIFY2(color.alpha() == 255 && color.blue() > color.red(),
                qPrintable(u"(%1, %2) %3"_s.arg(shown.x()).arg(shown.y()).arg(color.name(QColor::HexArgb))));
        }
    }

    // With no on-screen keyboard the header collapses while a field has the focus, but only where the expanded
    // header, the card and the actions do not all fit; it expands again when the focus leaves the fields.
    void narrowHeaderCollapsesWhileTyping_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("collapses");
        QTest::newRow("short window") << 500 << true << true;
        QTest::newRow("short window, animations off") << 500 << false << true;
        QTest::newRow("tall window") << 900 << true << false;
    }
    void narrowHeaderCollapsesWhileTyping()
    {
        QFETCH(int, windowHeight);
        QFETCH(bool, animated);
        QFETCH(bool, collapses);
        // Set before the screen opens; cleanup() turns animations on again.
        quillora::adaptive::Motion::instance().setAnimationsEnabled(animated);
        open(599, windowHeight);
        // The expanded height is asked of the header's own rule, for 500 the least height of 232
        // and for 900 the greatest of 330.
        const int expanded = BrandHeader::heightFor(windowHeight, false);
        BrandHeader* header = narrowHeader(expanded);
        QVERIFY(header);
        // Focus goes to a widget in the active window, so the click below would not make the field
        // the focus widget without this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QLineEdit* identifier = fieldOf(layout(), u"email_field"_s);
        QTest::mouseClick(identifier, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), identifier);
        QTest::keyClicks(identifier, u"STF"_s);
        QCOMPARE(header->collapsed(), collapses);
        // In the tall window all fits, so even with the focus in a field the header keeps its
        // height and its content.
        if (!collapses) {
            quillora::testing::settle();
            QCOMPARE(header->height(), expanded);
            QVERIFY(header->child()->isVisible());
            return;
        }
        // Animated, the header shrinks over 260 ms; otherwise it is there at once.
        QCOMPARE(header->height() == BrandHeader::collapsedHeight, !animated);
        QTRY_COMPARE(header->height(), int(BrandHeader::collapsedHeight));
        // The content goes away with the collapse, but the language menu stays within reach.
        QTRY_VERIFY(!header->child()->isVisible());
        QVERIFY(header->languageMenu()->isVisible());
        // Taken in the animated row alone, as both short rows would write the same image name.
        if (animated) {
            QTRY_VERIFY(quillora::testing::entrancesAtRest(m_window.get()));
            QVERIFY(m_window->grab().save(artifactPath(u"sign_in_599_typing.png"_s)));
        }
        // From one field to the other it stays collapsed.
        QTest::mouseClick(fieldOf(layout(), u"password_field"_s), Qt::LeftButton);
        QVERIFY(header->collapsed());
        // A click beside the fields takes the focus away: the header comes back.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(30, 60));
        // The focus may be nowhere or on some other widget; what counts is that no line edit has
        // it.
        QVERIFY(!QApplication::focusWidget() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QVERIFY(!header->collapsed());
        QTRY_COMPARE(header->height(), expanded);
        QTRY_VERIFY(header->child()->isVisible());
    }

    // The whole way through the auth controller and the backend client: the resolved e-mail signs in, a refusal
    // shows its text and leaves the store alone.
    void throughTheAuthController_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        // The typed code is stored, not the address it resolves to.
        QTest::newRow("signed in") << 200 << sessionBody(u"stf001@school.cm"_s) << QString() << u"STF-001"_s;
        // The answer is a refusal in the server's own words, for which the screen shows its text,
        // and the old identifier stays in the store.
        QTest::newRow("wrong password")
            << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid login credentials"})")
            << u"That email or code and password do not match. Check them and try again. Staff and students sign "
               "in with their code."_s
            << u"old-id"_s;
    }
    void throughTheAuthController()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        m_storage.values = {{identifierKey, u"old-id"_s}, {passwordKey, u"old-pw"_s}};
        answerResolve(200, R"({"email":"stf001@school.cm"})");
        m_service->on("POST", "/auth/v1/token",
            [status, answer](const FakeBackend::Request&) { return FakeBackend::json(status, answer); });
        // This scope is made without m_signIn, so the password travels as a real token request to
        // the fake backend.
        m_scope = backendScope(*m_service);
        m_screen = new SignInScreen({});
        m_window = windowWith(m_screen, 1280, 800);
        // As in rememberedSignIn(), the old pair has to have arrived before the form is emptied,
        // or it could come in over the typed values.
        QTRY_VERIFY(layout()->findChild<QCheckBox*>(u"remember_password"_s)->isChecked());
        fieldOf(layout(), u"email_field"_s)->clear();
        m_screen->setIdentifier({});
        fieldOf(layout(), u"password_field"_s)->clear();
        m_screen->setPassword({});
        type(u"STF-001"_s, u"pass word1"_s);
        submit();
        QTRY_COMPARE(m_service->requestsTo("/auth/v1/token").size(), 1);
        // The token request has to carry the address from the lookup, not the code that was typed.
        const auto token = m_service->requestsTo("/auth/v1/token").first();
        QCOMPARE(token.json().value(u"email"_s).toString(), u"stf001@school.cm"_s);
        QCOMPARE(token.json().value(u"password"_s).toString(), u"pass word1"_s);
        QTRY_COMPARE(m_storage.values.value(identifierKey), stored);
        const auto* box = layout()->findChild<quillora::sign_in::ErrorBox*>(u"sign_in_error"_s);
        // The refused row finds its old identifier in the store at once, so it is this wait that
        // sees the refusal through.
        QTRY_COMPARE(box->text(), error);
        if (error.isEmpty())
            QTRY_VERIFY(m_scope->read(quillora::auth::authControllerProvider).authenticated());
    }

    void narrowFormScrollsBelow400()
    {
        open(599, 900);
        auto* mobile = qobject_cast<quillora::sign_in::SignInMobile*>(layout());
        QVERIFY(mobile);
        QVERIFY(mobile->pinned());
        QTest::keyClicks(fieldOf(mobile, u"email_field"_s), u"STF-001"_s);
        // The width stays at 599, so the narrow layout remains and just the height falls below
        // 400. The same layout object is used afterwards, and the typed text has to survive the
        // change.
        m_window->resize(599, 380);
        QTRY_VERIFY(!mobile->pinned());
        QCOMPARE(fieldOf(mobile, u"email_field"_s)->text(), u"STF-001"_s);
    }
};

QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"

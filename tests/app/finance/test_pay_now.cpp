// The pay-now sheet against the local server with the process clock in the test's hands: the start request, three
// answers without a verdict and "succeeded" reach the done stage on the fourth poll, 3 seconds apart, and the
// server has recorded the exact amount; a school without a gateway is told so; a refusal that is not JSON gives the
// default message; signed out, nothing is sent; with nothing outstanding nothing is sent until an amount is named;
// the amount follows the interface language.
#include "support/fake_clock.h"
#include "support/legibility/legibility.h"
#include "support/sync_devices.h"

#include "core/async/clock.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client.h"
#include "core/theme/quillora_theme.h"
#include "features/finance/presentation/pay_now_sheet.h"
#include "server.h"
#include "service/online_payments.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace quillora;
using Stage = finance::PayNowSheet::Stage;

namespace {

// A service that refuses every start with a gateway's HTML error page, counting the calls.
class RefusingService final : public product::ProductServiceClient {
public:
    // The co_return after the throw is not reached, but it makes the function a coroutine. The
    // exception is therefore kept in the task and surfaces where the task is awaited, instead of
    // leaving the call itself.
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonObject>, std::optional<QString>) override
    {
        ++calls;
        throw product::ProductServiceException(500, QString(), {}, false);
        co_return QJsonValue();
    }
    QCoro::Task<QJsonValue> get(QString, std::optional<QString>) override
    {
        ++calls;
        throw product::ProductServiceException(500, QString(), {}, false);
        co_return QJsonValue();
    }
    // Goes through post, so one request counts as one call whichever way it is sent.
    QCoro::Task<QJsonValue> postText(QString path, QByteArray, std::optional<QString> token) override
    {
        return post(std::move(path), std::nullopt, std::move(token));
    }
    int calls = 0;
};

// A service whose every answer is a success carrying `answer`.
class AnsweringService final : public product::ProductServiceClient {
public:
    explicit AnsweringService(QJsonValue given)
        : answer(std::move(given))
    {
    }
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonObject>, std::optional<QString>) override
    {
        ++calls;
        co_return answer;
    }
    QCoro::Task<QJsonValue> get(QString, std::optional<QString>) override
    {
        ++calls;
        co_return answer;
    }
    QCoro::Task<QJsonValue> postText(QString path, QByteArray, std::optional<QString> token) override
    {
        return post(std::move(path), std::nullopt, std::move(token));
    }
    // Given back for starts and polls alike, so a test controls what the sheet sees by choosing
    // this one value.
    QJsonValue answer;
    int calls = 0;
};

} // namespace

// The server and the signed-in client are shared by all tests, while the sheet and its window are
// new in each. A test that changes a setting on the server has to put it back.
class TestPayNow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        m_server = std::make_unique<sync::testing::Server>();
        // The sign-up yields the id that ties the person row to the account. The rows below then
        // lead from that person through the guardian link to the pupil and the one charge of
        // 1234.56.
        const auto [token, uid] = m_server->signUp("parent@pay.test");
        m_server->sql("INSERT INTO school (id, name) VALUES ('S', 'Hill');"
                      "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-parent', '"
            + uid
            + "', 'Grace');"
              "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
              "('r1', 'S', 'p-parent', 'parent', 1);"
              "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('own', 'S', 'Ada', 'Obi');"
              "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
              "('g1', 'S', 'p-parent', 'own');"
              "INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES "
              "('f1', 'S', 'Tuition', 1234.56, 1);"
              "INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, amount) VALUES "
              "('c1', 'S', 'own', 'f1', '1234.56');");
        m_client = sync::testing::signedInClient(*m_server, u"parent@pay.test"_s);
        m_service
            = std::make_shared<product::HttpProductServiceClient>(product::ProductServiceConfig {m_server->url()});
    }

    // Destroys the window and with it the sheet, its child, so no sheet of a finished test goes on
    // reacting. The server and the client stay for the next test.
    void cleanup() { m_window.reset(); }

    void thePaymentIsFollowedToItsEnd()
    {
        // The answers are handed out one per poll: three without a verdict, then the success on
        // the fourth.
        m_server->backend().payments().setSchedule({"pending", "pending", "pending", "succeeded"});
        async::FakeClock clock;
        // Declared after the clock it refers to, and so undone before that clock is destroyed. It
        // has to be in place before the sheet is shown, so that the sheet's timers run on the fake
        // clock.
        const async::ClockOverride over(clock);
        // The suggested amount is in cents: 123456 is shown as 1,234.56.
        finance::PayNowSheet* sheet = show(signedIn(), 123456);
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_amount_due"_s)->text(), u"1,234.56"_s);
        pay(sheet);
        // The request itself runs over a real connection, so the test waits until the sheet has
        // set its timer. Advancing the clock earlier would pass the timer by, and the poll would
        // not come.
        QTRY_COMPARE(clock.pendingTimers(), 1);
        QCOMPARE(sheet->stage(), Stage::waiting);
        for (int poll = 1; poll <= 4; ++poll) {
            clock.advance(3s);
            QTRY_COMPARE(sheet->polls(), poll);
            // After an answer without a verdict a new timer must be pending before the clock moves
            // on. After the fourth poll there is nothing more to wait for, so the check is left
            // out.
            if (poll < 4) {
                QTRY_COMPARE(clock.pendingTimers(), 1);
                QCOMPARE(sheet->stage(), Stage::waiting);
            }
        }
        QTRY_COMPARE(sheet->stage(), Stage::done);
        QVERIFY(sheet->findChild<QWidget*>(u"pay_done"_s)->isVisible());
        // The amount is compared as text, so 123456 cents must have arrived as exactly 1234.56,
        // with nothing lost to rounding. This is the one payment the tests make on the shared
        // server, which is why no filter is needed.
        QCOMPARE(m_server->scalar("SELECT amount || '|' || source FROM payment"), std::string("1234.56|online"));
        QCOMPARE(
            m_server->scalar("SELECT amount FROM payment_allocation WHERE charge_id = 'c1'"), std::string("1234.56"));
    }

    void aSchoolWithoutAGatewayIsToldSo()
    {
        m_server->backend().payments().setGatewayAvailable("S", false);
        finance::PayNowSheet* sheet = show(signedIn(), 5000);
        pay(sheet);
        QTRY_COMPARE(sheet->stage(), Stage::failed);
        // Put back as soon as the answer has arrived, because later tests use the same server and
        // the same school.
        m_server->backend().payments().setGatewayAvailable("S", true);
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_failed_text"_s)->text(),
            u"Online payment is not available for this school yet. Please pay at the school office."_s);
        // "Retry" goes back to the form with what was entered.
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"pay_retry"_s), Qt::LeftButton);
        QCOMPARE(sheet->stage(), Stage::form);
        // The form keeps the number typed by pay, so the payer need not enter it again.
        QCOMPARE(sheet->findChild<QLineEdit*>(u"pay_phone"_s)->text(), u"+237 677 000 111"_s);
    }

    void aRefusalThatIsNotJsonGivesTheDefaultMessage()
    {
        auto refusing = std::make_shared<RefusingService>();
        // A channel pairs the service with a function that yields the access token. Here the token
        // is made up, as this service does not look at it.
        finance::PayNowSheet* sheet = show({refusing, [] { return std::optional(u"token"_s); }}, 5000);
        pay(sheet);
        QTRY_COMPARE(sheet->stage(), Stage::failed);
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_failed_text"_s)->text(),
            u"We could not start the payment. Check your connection and try again."_s);
        // A refused start is sent once; trying again is left to the payer.
        QCOMPARE(refusing->calls, 1);
    }

    // A success that names no payment to follow (no object, no intent) is a failure, not a wait for ever.
    void aSuccessWithoutAPaymentIsAFailure_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::newRow("an empty object") << QJsonValue(QJsonObject());
        // Holds the right word, but as an element of an array. Reading the answer as an object
        // must therefore end in failure rather than in a lookup that happens to succeed.
        QTest::newRow("an array") << QJsonValue(QJsonArray {u"intent_id"_s});
        QTest::newRow("a blank intent") << QJsonValue(QJsonObject {{u"intent_id"_s, u""_s}});
    }
    void aSuccessWithoutAPaymentIsAFailure()
    {
        QFETCH(QJsonValue, answer);
        auto answering = std::make_shared<AnsweringService>(answer);
        finance::PayNowSheet* sheet = show({answering, [] { return std::optional(u"token"_s); }}, 5000);
        pay(sheet);
        QTRY_COMPARE(sheet->stage(), Stage::failed);
        // Just the start request was sent. Without an id to ask about, no poll may follow.
        QCOMPARE(answering->calls, 1);
        QVERIFY(sheet->findChild<QWidget*>(u"pay_retry"_s)->isVisible());
    }

    void signedOutNothingIsSent()
    {
        auto refusing = std::make_shared<RefusingService>();
        // The token function answers with nothing, which is how a signed-out user looks to the
        // sheet.
        finance::PayNowSheet* sheet = show({refusing, [] { return std::optional<QString>(); }}, 5000);
        pay(sheet);
        QTRY_COMPARE(sheet->stage(), Stage::failed);
        // The sheet has to fail before it reaches the service; a request without a token would
        // have raised this count.
        QCOMPARE(refusing->calls, 0);
    }

    void withNothingOutstandingAnAmountIsNamedFirst()
    {
        auto refusing = std::make_shared<RefusingService>();
        // Without a suggested amount the sheet has nothing to fill in, so the payer must open the
        // amount field and type one.
        finance::PayNowSheet* sheet = show({refusing, [] { return std::optional(u"token"_s); }}, std::nullopt);
        QVERIFY(sheet->findChild<QLabel*>(u"pay_nothing_due"_s)->isVisible());
        auto* submit = sheet->findChild<QPushButton*>(u"pay_submit"_s);
        QVERIFY(!submit->isEnabled());
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"pay_amount_change"_s), Qt::LeftButton);
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"pay_amount"_s), u"0"_s);
        // Eight digits, one fewer than the number that pay types after +237, so the phone is
        // refused along with the amount of 0.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"pay_phone"_s), u"67700011"_s);
        // A click on a disabled button does nothing, so the two messages below also show that the
        // button was enabled by what was typed. Both mistakes are reported at once, and the sheet
        // stays on its form.
        QTest::mouseClick(submit, Qt::LeftButton);
        QVERIFY(sheet->findChild<QLabel*>(u"pay_amount_error"_s)->isVisible());
        QVERIFY(sheet->findChild<QLabel*>(u"pay_phone_error"_s)->isVisible());
        QCOMPARE(sheet->stage(), Stage::form);
        QCOMPARE(refusing->calls, 0);
    }

    // The sheet writes the amount in the interface language's figures, again when the language changes while it is
    // open; an amount the payer typed stays as typed. Legible in both languages.
    void theAmountFollowsALanguageSwitch()
    {
        // Held in an optional so that reset() can end French in the middle of the test while the
        // sheet stays open.
        std::optional<testing::ShownLanguage> french(std::in_place, true);
        finance::PayNowSheet* sheet = show(signedIn(), 123456);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"pay-now sheet, French"_s);
        // French separates the thousands with a narrow no-break space (U+202F) and the decimals
        // with a comma.
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_amount_due"_s)->text(), u"1\u202f234,56"_s);
        french.reset();
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"pay-now sheet, switched to English"_s);
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_amount_due"_s)->text(), u"1,234.56"_s);
        QCOMPARE(sheet->findChild<QPushButton*>(u"pay_submit"_s)->text(), u"Pay now"_s);
        QCOMPARE(sheet->findChild<QPushButton*>(u"pay_amount_change"_s)->text(), u"Change"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"pay_amount_change"_s), Qt::LeftButton);
        auto* field = sheet->findChild<QLineEdit*>(u"pay_amount"_s);
        // The field opens filled with the amount due, written in the language shown at that
        // moment.
        QCOMPARE(field->text(), u"1,234.56"_s);
        field->setText(u"1000"_s);
        // Switches to French again while the field is open. The label above it is rewritten, but
        // the typed 1000 must stay, since rewriting it could change what the payer meant to pay.
        const testing::ShownLanguage again(true);
        QCOMPARE(field->text(), u"1000"_s);
        QCOMPARE(sheet->findChild<QLabel*>(u"pay_amount_due"_s)->text(), u"1\u202f234,56"_s);
    }

private:
    finance::PaymentChannel signedIn() const
    {
        // The lambda keeps its own share of the client and asks for the session whenever it is
        // called, so it gives the token valid at that time. Without a session it returns nothing,
        // and the sheet treats that as signed out.
        return {m_service, [client = m_client]() -> std::optional<QString> {
                    const auto session = client->auth().currentSession();
                    return session ? std::optional(session->accessToken) : std::nullopt;
                }};
    }
    // Replaces any earlier window. The window owns the sheet, so the returned pointer is good
    // until cleanup or the next call of this method.
    finance::PayNowSheet* show(finance::PaymentChannel channel, std::optional<qint64> suggested)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(500, 600);
        auto* column = new QVBoxLayout(m_window.get());
        auto* sheet = new finance::PayNowSheet(std::move(channel), u"own"_s, u"Ada Obi"_s, suggested, m_window.get());
        column->addWidget(sheet);
        m_window->show();
        return sheet;
    }
    // Types a complete phone number and presses the button, then returns without waiting. Callers
    // follow the outcome with QTRY checks on the stage.
    static void pay(finance::PayNowSheet* sheet)
    {
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"pay_phone"_s), u"+237 677 000 111"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"pay_submit"_s), Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window, the service and the client are gone
    // before the server they talk to.
    std::unique_ptr<sync::testing::Server> m_server;
    std::shared_ptr<session::BackendClient> m_client;
    std::shared_ptr<product::ProductServiceClient> m_service;
    std::unique_ptr<QWidget> m_window;
};

// Needs the full application object, because these tests show widgets and send clicks and key
// presses to them.
QTEST_MAIN(TestPayNow)
#include "test_pay_now.moc"

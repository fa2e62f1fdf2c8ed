/*
 * Takes a payer through an online fee payment in one sheet with four stacked pages: form, waiting,
 * done and failed. showPayNow() gets the channel (service and token) and opens the sheet. Submit
 * runs start(), which posts the payment and hands its id to poll(); poll() asks for the status
 * until there is a verdict or the attempts run out. setStage() switches the pages, and the close
 * buttons finish the sheet with the bool that showPayNow() returns. Both coroutines can outlast
 * the sheet, so after a wait they read the shared m_alive flag before touching a member.
 */
#include "features/finance/presentation/pay_now_sheet.h"

#include "core/async/run.h"
#include "core/async/timeout.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/finance/domain/amount_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::finance {

namespace {

// 40 rounds with 3 seconds before each make 120 seconds of waiting; the time the requests take
// comes on top.
constexpr int kMostPolls = 40;
constexpr auto kPollEvery = 3s;

QLabel* wrappedLine(const QString& text, theme::TextStyle style, QWidget* parent)
{
    QLabel* label = widgets::makeLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// Starts hidden; refreshForm() shows it once submit was pressed with a bad value.
QLabel* errorLine(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* label = wrappedLine(text, theme::TextStyle::bodySmall, parent);
    label->setObjectName(name);
    widgets::setTone(label, widgets::Tone::error);
    label->hide();
    return label;
}

// A text as a JSON string, quotes and escapes included.
QByteArray jsonText(const QString& text)
{
    // QJsonDocument holds an array or an object, not a bare string, so the text goes in as the
    // only element and the brackets are cut off: Ann becomes ["Ann"], 7 bytes, and the 5 bytes
    // from index 1 are "Ann" with its quotes. Compact output matters, as added whitespace would
    // break the count.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

// A suggestion of 0 or less is dropped here, so the other methods can take a set m_suggested to be
// above zero.
PayNowSheet::PayNowSheet(PaymentChannel channel, QString studentId, QString studentName,
    std::optional<qint64> suggestedMinor, QWidget* parent)
    : QWidget(parent)
    , m_channel(std::move(channel))
    , m_studentId(std::move(studentId))
    , m_studentName(std::move(studentName))
    , m_suggested(suggestedMinor && *suggestedMinor > 0 ? suggestedMinor : std::nullopt)
{
    setObjectName(u"payNowSheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel* name = wrappedLine(m_studentName, theme::TextStyle::bodySmall, this);
    name->setObjectName(u"pay_student"_s);
    widgets::setTone(name, widgets::Tone::muted);
    column->addWidget(name);
    auto* stages = new QWidget(this);
    // setStage() picks the page by int(stage), so the pages have to be added in the order of the
    // Stage values.
    m_stages = new QStackedLayout(stages);
    m_stages->addWidget(buildForm());
    m_stages->addWidget(buildOutcome(Stage::waiting));
    m_stages->addWidget(buildOutcome(Stage::done));
    m_stages->addWidget(buildOutcome(Stage::failed));
    column->addWidget(stages);
    // Needs the finished form: setting the field's text fires textChanged and with it
    // refreshForm(), which touches the form's other widgets.
    writeSuggestedAmount();
    refreshForm();
}

// Tells a suspended start() or poll() that the sheet is gone. They hold the flag through their own
// shared_ptr, so they can still read it after this object is destroyed.
PayNowSheet::~PayNowSheet()
{
    *m_alive = false;
}

// Builds both ways to give the amount, the box with the suggestion and the text field;
// refreshForm() shows one of them, depending on m_editing.
QWidget* PayNowSheet::buildForm()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* box = new QFrame(form);
    box->setObjectName(u"pay_amount_fixed"_s);
    box->setProperty("shadedRow", true);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(16, 12, 16, 12);
    auto* words = new QVBoxLayout;
    // m_amountDue is made only in this branch. writeSuggestedAmount() returns early without a
    // suggestion, so it does not touch the label in the other case.
    if (m_suggested) {
        QLabel* due = widgets::makeLabel(&widgets::UiTexts::financeAmountDue, theme::TextStyle::labelMedium, box);
        widgets::setTone(due, widgets::Tone::muted);
        words->addWidget(due);
        m_amountDue = widgets::makeLabel({}, theme::TextStyle::headlineSmall, box);
        m_amountDue->setObjectName(u"pay_amount_due"_s);
        widgets::setBold(m_amountDue);
        words->addWidget(m_amountDue);
    } else {
        QLabel* nothing = wrappedLine(texts.financeNothingOutstanding(), theme::TextStyle::bodyMedium, box);
        nothing->setObjectName(u"pay_nothing_due"_s);
        words->addWidget(nothing);
    }
    boxRow->addLayout(words, 1);
    m_change = widgets::makeButton(&widgets::UiTexts::financeChangeAmount, widgets::ButtonVariant::text, box);
    m_change->setObjectName(u"pay_amount_change"_s);
    boxRow->addWidget(m_change, 0, Qt::AlignVCenter);
    m_fixedAmount = box;
    column->addWidget(box);

    m_amountField = new QLineEdit(form);
    m_amountField->setObjectName(u"pay_amount"_s);
    widgets::bindPlaceholder(m_amountField, &widgets::UiTexts::payNowAmount);
    m_amountField->setAccessibleName(texts.payNowAmount());
    m_amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(m_amountField);
    m_amountError = errorLine(texts.payNowAmountInvalid(), u"pay_amount_error"_s, form);
    column->addWidget(m_amountError);

    m_phone = new QLineEdit(form);
    m_phone->setObjectName(u"pay_phone"_s);
    widgets::bindPlaceholder(m_phone, &widgets::UiTexts::payNowPhone);
    m_phone->setAccessibleName(texts.payNowPhone());
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);
    QLabel* note = wrappedLine(texts.payNowPhoneHint(), theme::TextStyle::bodySmall, form);
    widgets::setTone(note, widgets::Tone::muted);
    column->addWidget(note);
    m_phoneError = errorLine(texts.payNowPhoneInvalid(), u"pay_phone_error"_s, form);
    column->addWidget(m_phoneError);

    m_submit = widgets::makeButton(&widgets::UiTexts::payNowSubmit, widgets::ButtonVariant::filled, form);
    m_submit->setObjectName(u"pay_submit"_s);
    column->addWidget(m_submit, 0, Qt::AlignRight);
    column->addStretch(1);

    // Switches from the box to the field for good: no method sets m_editing back, so a retry comes
    // back to the field too. The text is selected so that typing replaces the suggested amount.
    connect(m_change, &QPushButton::clicked, this, [this] {
        m_editing = true;
        refreshForm();
        m_amountField->setFocus();
        m_amountField->selectAll();
    });
    connect(m_amountField, &QLineEdit::textChanged, this, [this] { refreshForm(); });
    connect(m_phone, &QLineEdit::textChanged, this, [this] { refreshForm(); });
    connect(m_submit, &QPushButton::clicked, this, [this] {
        // The error lines stay away until the first submit; from then on refreshForm() updates
        // them as the payer types.
        m_asked = true;
        refreshForm();
        if (!amount() || !validPhone())
            return;
        async::run(start(), u"online payment"_s);
    });
    return form;
}

// Builds one of the three pages that follow the form. The waiting page returns early and has no
// buttons; the other two get a close button, and the failed page a retry as well.
QWidget* PayNowSheet::buildOutcome(Stage stage)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);
    if (stage == Stage::waiting) {
        page->setObjectName(u"pay_waiting"_s);
        column->addWidget(new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, page), 0, Qt::AlignHCenter);
        column->addWidget(wrappedLine(texts.payNowApproveOnPhone(), theme::TextStyle::bodyLarge, page));
        QLabel* keep = wrappedLine(texts.payNowKeepOpen(), theme::TextStyle::bodySmall, page);
        widgets::setTone(keep, widgets::Tone::muted);
        column->addWidget(keep);
        column->addStretch(1);
        return page;
    }
    const bool done = stage == Stage::done;
    page->setObjectName(done ? u"pay_done"_s : u"pay_failed"_s);
    column->addWidget(new widgets::IconView(done ? u"check_circle"_s : u"error"_s, 40,
                          done ? theme::ColorRole::primary : theme::ColorRole::error, page),
        0, Qt::AlignHCenter);
    QLabel* message = wrappedLine(done ? texts.payNowDone() : texts.payNowFailed(), theme::TextStyle::bodyLarge, page);
    message->setObjectName(done ? u"pay_done_text"_s : u"pay_failed_text"_s);
    column->addWidget(message);
    if (done) {
        QLabel* detail = wrappedLine(texts.payNowDoneDetail(), theme::TextStyle::bodySmall, page);
        widgets::setTone(detail, widgets::Tone::muted);
        column->addWidget(detail);
    } else {
        // Kept because setStage() writes the reason of the failure into this label.
        m_failedText = message;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = widgets::makeButton(
        texts.commonClose(), done ? widgets::ButtonVariant::filled : widgets::ButtonVariant::text, page);
    close->setObjectName(done ? u"pay_close"_s : u"pay_failed_close"_s);
    // The done page finishes the sheet with true, the failed page with false.
    connect(close, &QPushButton::clicked, this, [this, done] {
        if (widgets::AppSheet* sheet = widgets::AppSheet::of(this))
            sheet->finish(done);
    });
    buttons->addWidget(close);
    if (!done) {
        QPushButton* retry = widgets::makeButton(&widgets::UiTexts::commonRetry, widgets::ButtonVariant::filled, page);
        retry->setObjectName(u"pay_retry"_s);
        // Shows the same form again, with phone and amount still filled in. No earlier poll() is
        // running by then, as start() and poll() end right after they set the failed stage.
        connect(retry, &QPushButton::clicked, this, [this] { setStage(Stage::form); });
        buttons->addWidget(retry);
    }
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

// Writes the suggestion in the current language, into the field only while that still holds the
// text last written there. If the payer has typed another amount, only the label changes.
void PayNowSheet::writeSuggestedAmount()
{
    if (!m_suggested)
        return;
    const QString text = exactAmountText(*m_suggested, widgets::uiTexts());
    m_amountDue->setText(text);
    // An amount the payer typed stays as typed.
    if (m_amountField->text() == m_suggestedText)
        m_amountField->setText(text);
    // Stored last, because the comparison above needs the text of the previous run.
    m_suggestedText = text;
}

void PayNowSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The amount is worded with the interface texts, so it has to be written again in the new
        // language.
        writeSuggestedAmount();
        // French "Modifier" is also the common "Edit": the button says which it means.
        widgets::bindText(m_change, &widgets::UiTexts::financeChangeAmount);
    }
    QWidget::changeEvent(event);
}

// An empty failure puts the general text back, so the reason of an earlier attempt does not stay
// on the failed page.
void PayNowSheet::setStage(Stage stage, QString failure)
{
    m_stage = stage;
    m_failure = std::move(failure);
    if (m_failedText)
        m_failedText->setText(m_failure.isEmpty() ? widgets::uiTexts().payNowFailed() : m_failure);
    m_stages->setCurrentIndex(int(stage));
}

// Gives the amount in minor units: the suggestion until the payer chooses to change it, then what
// the field parses to. It is empty when there is no suggestion or the typed text is not an amount.
std::optional<qint64> PayNowSheet::amount() const
{
    if (!m_editing)
        return m_suggested;
    return parseAmountText(m_amountField->text());
}

// Counts digits only, so spaces and a leading plus make no difference: at least nine are needed.
// "12 34 56 789" passes with 9, "12345678" fails with 8.
bool PayNowSheet::validPhone() const
{
    const QString text = m_phone->text();
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) > 8;
}

// Brings the form in line with m_editing, m_asked and the two inputs; whatever changes one of
// these has to call it afterwards.
void PayNowSheet::refreshForm()
{
    m_fixedAmount->setVisible(!m_editing);
    m_amountField->setVisible(m_editing);
    // Only a typed amount can be wrong, so the line needs m_editing as well as a submit.
    m_amountError->setVisible(m_asked && m_editing && !amount());
    m_phoneError->setVisible(m_asked && !validPhone());
    // Nothing is ever sent without an amount: with nothing outstanding the payer names one first.
    m_submit->setEnabled(m_editing || m_suggested.has_value());
}

// Posts the payment and follows it to its end. A failure before there is a payment id ends on the
// failed page, where the payer can retry.
QCoro::Task<> PayNowSheet::start()
{
    // Copied before the first suspension: once the sheet is destroyed, m_alive itself must not be
    // read, but this copy can be.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<qint64> minor = amount();
    if (!minor)
        co_return;
    // Shown before the request goes out, which also takes the submit button off the screen while
    // the answer is awaited.
    setStage(Stage::waiting);
    QString intentId;
    try {
        const std::optional<QString> token = m_channel.token ? m_channel.token() : std::nullopt;
        // Caught by the general handler below, so a payer without a session sees the general
        // failure text.
        if (!token || !m_channel.service)
            throw std::runtime_error("not_signed_in");
        // The members in this order, as the service reads them.
        const QByteArray body = "{\"student_id\":" + jsonText(m_studentId) + ",\"amount\":"
            + jsonText(plainAmountText(*minor)) + ",\"payer_msisdn\":" + jsonText(m_phone->text().trimmed())
            + ",\"description\":" + jsonText(u"School fees, "_s + m_studentName) + "}";
        QCoro::Task<QJsonValue> starting = m_channel.service->postText(u"/payments/initiate"_s, body, token);
        const QJsonValue answer = co_await std::move(starting);
        if (!*alive)
            co_return;
        intentId = answer.toObject().value(u"intent_id"_s).toString();
        // A success that names no payment to follow is no payment started: said so, not waited on for ever.
        if (intentId.isEmpty()) {
            setStage(Stage::failed);
            co_return;
        }
    } catch (const product::ProductServiceException& refused) {
        // One refusal code has a text of its own; for the others the empty string makes setStage()
        // use the general text.
        if (*alive)
            setStage(Stage::failed,
                refused.code() == u"gateway_unavailable"_s ? widgets::uiTexts().payNowUnavailable() : QString());
        co_return;
    } catch (const std::exception&) {
        if (*alive)
            setStage(Stage::failed);
        co_return;
    }
    QCoro::Task<> following = poll(intentId);
    co_await std::move(following);
}

// Asks for the payment's status until it has succeeded, failed or expired. A status other than
// these counts as still open and leads to the next round.
QCoro::Task<> PayNowSheet::poll(QString intentId)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_polls = 0;
    for (int attempt = 0; attempt < kMostPolls; ++attempt) {
        // The wait comes before the request, so the first question goes out 3 seconds after the
        // payment was started.
        QCoro::Task<> waiting = async::sleepFor(kPollEvery);
        co_await std::move(waiting);
        if (!*alive)
            co_return;
        try {
            // Read anew in each round, so a token renewed during the wait is used. A round without
            // a token is used up but sends nothing and is not counted in m_polls.
            const std::optional<QString> token = m_channel.token ? m_channel.token() : std::nullopt;
            if (!token)
                continue;
            ++m_polls;
            QCoro::Task<QJsonValue> asking = m_channel.service->get(u"/payments/intent/"_s + intentId, token);
            const QJsonValue answer = co_await std::move(asking);
            if (!*alive)
                co_return;
            const QString status = answer.toObject().value(u"status"_s).toString();
            if (status == u"succeeded"_s) {
                setStage(Stage::done);
                co_return;
            }
            if (status == u"failed"_s || status == u"expired"_s) {
                setStage(Stage::failed, widgets::uiTexts().payNowDeclined());
                co_return;
            }
        } catch (const std::exception&) {
            if (!*alive)
                co_return;
            // A failed status request never fails the payment: the next attempt asks again.
        }
    }
    // No verdict after every attempt: the payment may still go through, so the sheet neither says it failed nor
    // that it was received; it keeps waiting until the payer closes it.
}

// Collects what a sheet needs to reach the service. If the scope cannot supply it, the channel
// comes back without a service or a session, and start() then ends on the failed page.
PaymentChannel paymentChannelFor(const QWidget* context)
{
    state::ProviderScope& scope = state::scopeFor(context);
    std::shared_ptr<session::BackendClient> client;
    PaymentChannel channel;
    try {
        channel.service = scope.read(product::productServiceClientProvider);
        client = scope.read(session::backendClientProvider);
    } catch (...) {
        // No backend in this scope: nobody is signed in here.
    }
    // Holds the client by shared_ptr and looks up the session at each call, so the channel follows
    // a sign-out or a renewed token.
    channel.token = [client]() -> std::optional<QString> {
        const std::optional<session::Session> session = client ? client->auth().currentSession() : std::nullopt;
        return session ? std::optional(session->accessToken) : std::nullopt;
    };
    return channel;
}

// Opens the sheet and waits for it to close. The result is true only if it finished with true, as
// from the done page; a sheet closed without a value gives false, even if a payment is still open.
QCoro::Task<bool> showPayNow(
    QWidget* context, QString studentId, QString studentName, std::optional<qint64> suggestedMinor)
{
    PaymentChannel channel = paymentChannelFor(context);
    // The references point into this coroutine's own frame, which lives on while the sheet is
    // awaited below.
    auto content = [&](widgets::AppSheet& sheet) -> QWidget* {
        return new PayNowSheet(channel, studentId, studentName, suggestedMinor, &sheet);
    };
    auto showing = widgets::showAppSheet(context, widgets::uiTexts().payNowTitle(), content);
    const std::optional<QVariant> closed = co_await std::move(showing);
    co_return closed && closed->toBool();
}

} // namespace quillora::finance

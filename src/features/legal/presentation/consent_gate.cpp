/*
 * Switches one stack between a home page and a consent screen, driven by the watched list of
 * outstanding documents. A non-empty list builds a screen with one card per document; an empty one
 * removes the screen and shows the home page. Accepting sends the documents to the repository and
 * then invalidates the watched list, so the screen does not close itself: the gate removes it when
 * the next list comes in empty. Texts are written in a separate pass, run at construction and
 * again on each language change.
 */
#include "features/legal/presentation/consent_gate.h"

#include "core/async/run.h"
#include "core/state/watch.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/legal/data/legal_repository.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "features/legal/presentation/shown_language.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::legal {

namespace {

// Lets a plain click handler, which cannot await, start the task that lasts until the document is
// closed.
void openDocument(QWidget* context, LegalDocumentKind kind)
{
    async::run(showLegalDocument(context, kind), u"legal document"_s);
}

// One document to accept: its title, its version and a Read button; a tap anywhere opens it.
class ConsentCard : public QFrame {
public:
    // The labels and the button start empty; ConsentScreen::retranslate fills them through the
    // card's own retranslate.
    ConsentCard(LegalDocumentKind kind, QWidget* parent)
        : QFrame(parent)
        , m_kind(kind)
        , m_title(widgets::makeLabel({}, theme::TextStyle::titleMedium, this))
        , m_version(widgets::makeLabel({}, theme::TextStyle::bodySmall, this))
        , m_read(widgets::makeButton({}, widgets::ButtonVariant::text, this))
    {
        setObjectName(u"consent_card_"_s + legalDocumentCode(kind));
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
        m_title->setWordWrap(true);
        widgets::setTone(m_version, widgets::Tone::muted);
        m_read->setObjectName(u"consent_read_"_s + legalDocumentCode(kind));
        // The button consumes its own left-button release, so the card's mouseReleaseEvent does
        // not see it: the click needs this connection, and it opens the document once.
        connect(m_read, &QPushButton::clicked, this, [this] { openDocument(this, m_kind); });
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(m_title);
        texts->addWidget(m_version);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 8, 12);
        layout->addLayout(texts, 1);
        layout->addWidget(m_read, 0, Qt::AlignVCenter);
    }

    void retranslate(const LegalDocument& document, const QString& readLabel)
    {
        m_title->setText(document.title);
        m_version->setText(u"Version "_s + document.version);
        m_read->setText(readLabel);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget where the press began even if the pointer has left
        // it, so dragging off the card before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            openDocument(this, m_kind);
        QFrame::mouseReleaseEvent(event);
    }

private:
    LegalDocumentKind m_kind;
    QLabel* m_title;
    QLabel* m_version;
    QPushButton* m_read;
};

} // namespace

ConsentGate::ConsentGate(HomeBuilder home, QWidget* parent)
    : QWidget(parent)
    , m_homeBuilder(std::move(home))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(u"consent_gate"_s);
    // valueOr turns a state without a value into the empty list, which show() takes as nothing
    // outstanding.
    state::watch(this, outstandingConsentProvider,
        [this](const state::AsyncValue<QList<LegalDocument>>& outstanding) { show(outstanding.valueOr({})); });
}

void ConsentGate::show(const QList<LegalDocument>& outstanding)
{
    if (outstanding.isEmpty()) {
        if (!m_home) {
            // Without a builder an empty widget stands in. The pointer is released because
            // addWidget gives the page a parent, which owns it from then on.
            std::unique_ptr<QWidget> home = m_homeBuilder ? m_homeBuilder() : std::make_unique<QWidget>();
            m_home = home.release();
            m_stack->addWidget(m_home);
        }
        m_stack->setCurrentWidget(m_home);
        // Deletion is deferred because this call may come from the screen's own acceptAll, which
        // still has lines to run after it invalidates the list.
        if (m_consent)
            m_consent->deleteLater();
        return;
    }
    QList<LegalDocumentKind> kinds;
    for (const LegalDocument& document : outstanding)
        kinds.append(document.kind);
    // A screen that already shows the same kinds in the same order is kept, so a repeated list
    // does not throw away its busy state or error line. If two kinds were shown and only the
    // second is still outstanding, the lists differ and a new screen replaces it.
    if (m_consent) {
        QList<LegalDocumentKind> shown;
        for (const LegalDocument& document : m_consent->documents())
            shown.append(document.kind);
        if (shown == kinds) {
            m_stack->setCurrentWidget(m_consent);
            return;
        }
        m_consent->deleteLater();
    }
    m_consent = new ConsentScreen(outstanding);
    m_stack->addWidget(m_consent);
    m_stack->setCurrentWidget(m_consent);
}

// The labels and the button are made without a parent; adding them to the column's layout gives
// them one.
ConsentScreen::ConsentScreen(QList<LegalDocument> documents, QWidget* parent)
    : QWidget(parent)
    , m_documents(std::move(documents))
    , m_title(widgets::makeLabel({}, theme::TextStyle::headlineSmall))
    , m_body(widgets::makeLabel({}, theme::TextStyle::bodyMedium))
    , m_cards(new QVBoxLayout)
    , m_errorLabel(widgets::makeLabel({}, theme::TextStyle::bodyMedium))
    , m_acceptButton(widgets::makeButton({}))
    , m_spinner(nullptr)
{
    setObjectName(u"consent_screen"_s);
    m_title->setObjectName(u"consent_title"_s);
    widgets::setBold(m_title);
    m_body->setObjectName(u"consent_body"_s);
    m_body->setWordWrap(true);
    widgets::setTone(m_body, widgets::Tone::muted);
    m_errorLabel->setObjectName(u"consent_error"_s);
    m_errorLabel->setWordWrap(true);
    widgets::setTone(m_errorLabel, widgets::Tone::error);
    m_errorLabel->hide();
    m_acceptButton->setObjectName(u"consent_accept"_s);
    m_acceptButton->setMinimumHeight(48);
    connect(m_acceptButton, &QPushButton::clicked, this, &ConsentScreen::accept);

    auto* column = new QWidget;
    column->setMaximumWidth(680);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 32, 24, 24);
    columnLayout->setSpacing(8);
    columnLayout->addWidget(m_title);
    columnLayout->addWidget(m_body);
    columnLayout->addSpacing(16);

    auto* list = new QWidget;
    list->setObjectName(u"scrollContent"_s);
    m_cards->setParent(nullptr);
    list->setLayout(m_cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    // The cards go in first and in the order of m_documents, because retranslate finds the card of
    // document i at position i. The stretch after them keeps a short list at the top.
    for (const LegalDocument& document : m_documents)
        m_cards->addWidget(new ConsentCard(document.kind, list));
    m_cards->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    columnLayout->addWidget(scroll, 1);
    columnLayout->addWidget(m_errorLabel);
    columnLayout->addSpacing(8);
    columnLayout->addWidget(m_acceptButton);

    // The column's factor of 100 against 1 on each side gives it nearly the whole width until it
    // reaches its 680 maximum; the two stretches then share the rest and centre it. In a 1000 wide
    // screen about 160 stays free on each side.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(column, 100);
    layout->addStretch(1);

    // Must come after the cards are in m_cards, since it walks them to fill in their texts.
    retranslate();
}

void ConsentScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QString ConsentScreen::errorText() const
{
    return m_error;
}

void ConsentScreen::retranslate()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const l10n::AppLanguage language = shownLanguage();
    widgets::bindText(m_title, &widgets::UiTexts::legalGateTitle);
    // "Changed since you last accepted" only where there is an earlier acceptance: a first sign-in is asked to
    // accept, not told of a change.
    const bool first = std::all_of(m_documents.cbegin(), m_documents.cend(),
        [](const LegalDocument& document) { return document.acceptedVersion.isEmpty(); });
    // One earlier acceptance is enough for the "changed" wording: with two documents of which one
    // has an acceptedVersion, both flags are false and legalGateBody is used.
    const bool single = m_documents.size() == 1;
    m_body->setText(first ? (single ? texts.legalGateFirstSingleBody() : texts.legalGateFirstBody())
                          : (single ? texts.legalGateSingleBody() : texts.legalGateBody()));
    const QString read = texts.legalRead();
    int index = 0;
    for (const LegalDocument& document : m_documents) {
        // ConsentCard has no Q_OBJECT, so qobject_cast cannot be used here. The index stops before
        // the trailing stretch, whose item has no widget.
        if (auto* card = dynamic_cast<ConsentCard*>(m_cards->itemAt(index++)->widget()))
            card->retranslate(legalDocument(document.kind, language), read);
    }
    // While busy the button shows only the spinner; setBusy(false) writes the label later, in the
    // language of that moment.
    if (!m_busy)
        widgets::bindText(m_acceptButton, &widgets::UiTexts::legalAcceptAndContinue);
    // A non-empty m_error means that the failure line is showing, so it is written again in the
    // new language.
    if (!m_error.isEmpty()) {
        m_error = texts.legalAcceptFailed();
        m_errorLabel->setText(m_error);
    }
}

void ConsentScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_acceptButton->setEnabled(!busy);
    if (busy) {
        m_acceptButton->setText({});
        m_acceptButton->setIcon(widgets::ProgressSpinner::icon(2, theme::ColorRole::onSurfaceVariant, m_acceptButton));
    } else {
        m_acceptButton->setIcon({});
        widgets::bindText(m_acceptButton, &widgets::UiTexts::legalAcceptAndContinue);
    }
}

void ConsentScreen::accept()
{
    // The disabled button already stops clicks, but accept() is public and could be called again
    // during a run.
    if (m_busy)
        return;
    async::run(acceptAll(), u"legal acceptance"_s);
}

QCoro::Task<> ConsentScreen::acceptAll()
{
    // The screen can be destroyed while the repository call is awaited, so the pointer tells
    // afterwards whether members may still be used. The scope is looked up now, while the widget
    // surely exists.
    QPointer<ConsentScreen> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    setBusy(true);
    m_error.clear();
    m_errorLabel->hide();
    const std::shared_ptr<const LegalRepository> repository = scope.read(legalRepositoryProvider);
    bool failed = false;
    // A failure is kept as a flag and shown on the screen, so it does not travel on to async::run.
    try {
        QCoro::Task<> accepting = repository->accept(m_documents);
        co_await std::move(accepting);
    } catch (...) {
        failed = true;
    }
    // Invalidating makes the gate's watch deliver a fresh list. After a failure this is skipped
    // and the screen stays for another try.
    if (!failed && self)
        scope.invalidate(outstandingConsentProvider);
    if (!self)
        co_return;
    if (failed) {
        m_error = widgets::uiTexts().legalAcceptFailed();
        m_errorLabel->setText(m_error);
        m_errorLabel->show();
    }
    // Also needed after success: if the new list holds the same kinds, the gate keeps this screen
    // and its button must work again.
    setBusy(false);
}

} // namespace quillora::legal

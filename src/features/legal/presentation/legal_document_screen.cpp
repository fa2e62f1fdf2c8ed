/*
 * Shows a legal document over a window, as a modal dialog when the window is wide enough and as a
 * covering child page when it is not. Both ways delete their widget on closing, and its destroyed
 * signal resolves the completion that the coroutine awaits, so the caller resumes only once the
 * document is gone. The page itself pairs a title bar with a LegalDocumentBody, which follows the
 * language on its own, so only the bar's texts are rewritten here.
 */
#include "features/legal/presentation/legal_document_screen.h"

#include "core/async/completion.h"
#include "core/widgets/kit.h"
#include "features/legal/presentation/legal_document_body.h"
#include "features/legal/presentation/shown_language.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::legal {

namespace {

// Keeps a full-window page over the whole window while the window changes size.
class WindowCover : public QObject {
public:
    // Being a child of the page, the cover dies with it, and Qt then drops the event filter from
    // the window.
    WindowCover(QWidget* page, QWidget* window)
        : QObject(page)
        , m_page(page)
    {
        window->installEventFilter(this);
        page->setGeometry(window->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_page->setGeometry(static_cast<QWidget*>(watched)->rect());
        // False lets the window go on to handle its own resize.
        return false;
    }

private:
    QWidget* m_page;
};

QCoro::Task<> showAsDialog(QWidget* window, LegalDocumentKind kind)
{
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(u"legal_document_dialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMaximumSize(720, 680);
    // Leaves 48 pixels of the window's height free, within 320 to 680: a 600 high window gives
    // 552, a 900 high one 680, and a 300 high one 320.
    dialog->resize(720, std::min(680, std::max(320, window->height() - 48)));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(new LegalDocumentBody(kind, dialog), 1);
    layout->addWidget(widgets::makeDivider(dialog));
    auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text, dialog);
    close->setObjectName(u"legal_document_close"_s);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 0);
    actions->addStretch(1);
    actions->addWidget(close);
    layout->addLayout(actions);
    const async::Completion<> closed;
    // Close button, Escape and destruction of the parent window all end in destroyed, so the wait
    // ends in each case. The widget must not be used after the await.
    QObject::connect(dialog, &QObject::destroyed, [closed] { closed.resolve(); });
    // open() returns at once instead of running a nested event loop; the waiting is done by the
    // await below.
    dialog->open();
    co_await closed;
}

QCoro::Task<> showAsPage(QWidget* window, LegalDocumentKind kind)
{
    // The arrow's handler has to be passed to the constructor before the page exists, so it holds
    // a shared slot that is filled in right after. The QPointer in the slot keeps a late click
    // from reaching a deleted page.
    const auto self = std::make_shared<QPointer<LegalDocumentScreen>>();
    QPointer<LegalDocumentScreen> page = new LegalDocumentScreen(kind, LegalDocumentScreen::Arrow::back, [self] {
        if (*self)
            (*self)->close();
    });
    *self = page;
    page->setParent(window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    // A child widget paints no background by default, and the window's content would show through.
    page->setAutoFillBackground(true);
    page->setObjectName(u"legal_document_page"_s);
    new WindowCover(page, window);
    const async::Completion<> closed;
    QObject::connect(page, &QObject::destroyed, [closed] { closed.resolve(); });
    // A child added to a visible window starts hidden and needs an explicit show(); raise() puts
    // it above its siblings.
    page->raise();
    page->show();
    co_await closed;
}

} // namespace

LegalDocumentKind legalDocumentKindForRoute(const QString& code)
{
    return legalDocumentKindFromCode(code).value_or(LegalDocumentKind::privacy);
}

LegalDocumentScreen::LegalDocumentScreen(
    LegalDocumentKind kind, Arrow arrow, std::function<void()> onArrow, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_arrow(arrow)
    , m_arrowButton(new QToolButton(this))
    , m_title(widgets::makeLabel({}, theme::TextStyle::titleLarge, this))
{
    setObjectName(u"legal_document_screen"_s);
    m_arrowButton->setObjectName(u"legal_document_arrow"_s);
    m_arrowButton->setIcon(theme::Icon::icon(u"arrow_back"_s, theme::ColorRole::onSurface));
    m_arrowButton->setIconSize(QSize(24, 24));
    // The handler is moved into the connection and lives as long as it does; an empty one makes
    // the arrow do nothing.
    connect(m_arrowButton, &QToolButton::clicked, this, [onArrow = std::move(onArrow)] {
        if (onArrow)
            onArrow();
    });
    m_title->setObjectName(u"legal_document_screen_title"_s);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"appSurface"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    barLayout->addWidget(m_arrowButton);
    barLayout->addWidget(m_title, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(widgets::makeDivider(this));
    layout->addWidget(new LegalDocumentBody(kind, this), 1);

    retranslate();
}

void LegalDocumentScreen::retranslate()
{
    m_title->setText(legalDocument(m_kind, shownLanguage()).title);
    // An empty string removes the tooltip, so the plain back arrow has none.
    m_arrowButton->setToolTip(m_arrow == Arrow::goHome ? widgets::uiTexts().commonGoHome() : QString());
}

void LegalDocumentScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QCoro::Task<> showLegalDocument(QWidget* context, LegalDocumentKind kind)
{
    // The context is used only here, before the first suspension, so it may be destroyed while the
    // document is open. A window exactly 840 wide gets the dialog.
    QWidget* window = context->window();
    if (window->width() >= legalDialogMinWindowWidth)
        co_await showAsDialog(window, kind);
    else
        co_await showAsPage(window, kind);
}

} // namespace quillora::legal

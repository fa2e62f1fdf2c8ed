/*
 * Lays a page over its window that renders one sample report card to PDF and lets the user view,
 * save or print it. The constructor builds the bar, the status line and the viewer; open has to be
 * called afterwards to place the page and start the rendering, which runs as a coroutine and ends
 * in showPdf or in an error text. m_pdf holds the finished bytes that the viewer, saving and
 * printing share, and the two buttons stay disabled until it is filled.
 */
#include "features/template_design/presentation/editor/preview_page.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/localization/language_providers.h"
#include "core/pdf_pages/pdf_pages.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/file_saver.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

// The document language is read once, from the scope of the window, and later picks the catalogue
// for the card's texts; the page's own labels come from the interface texts instead. The window
// must not be null, as it is also watched for resizing.
PreviewPage::PreviewPage(const QString& schoolId, domain::templates::ReportTemplate layout,
    reportcards::ReportCardDocument sample, QWidget* window)
    : QWidget(window)
    , m_template(std::move(layout))
    , m_sample(std::move(sample))
    , m_language(state::scopeFor(window).read(l10n::schoolDocumentLanguageProvider(schoolId)))
{
    setObjectName(u"template-preview"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    const widgets::UiTexts& t = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* close = new QToolButton;
    close->setObjectName(u"preview-close"_s);
    close->setIcon(theme::Icon::icon(u"arrow_back"_s));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    widgets::bindToolTip(close, &widgets::UiTexts::commonBack);
    // deleteLater lets the click finish before the page goes; closing is final, not a mere hide.
    connect(close, &QToolButton::clicked, this, &QObject::deleteLater);
    row->addWidget(close);
    row->addWidget(widgets::makeLabel(&widgets::UiTexts::tbPreview, theme::TextStyle::titleMedium), 1);
    const QString fileName = t.tbPreview() + u".pdf"_s;
    QPushButton* share = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::outlined);
    share->setObjectName(u"preview-share"_s);
    widgets::setButtonIcon(share, u"share"_s);
    connect(share, &QPushButton::clicked, this, [this, fileName] {
        // Saving can throw, and the exception is caught here, inside the slot, so that it does not
        // escape into Qt's event loop.
        try {
            const widgets::FileSaver saver = state::scopeFor(this).read(widgets::fileSaverProvider);
            saver(this, fileName, m_pdf);
        } catch (...) {
            async::reportError(std::current_exception(), u"template preview"_s);
            widgets::showErrorMessage(
                this, errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine());
        }
    });
    QPushButton* print = widgets::makeButton(&widgets::UiTexts::printAction, widgets::ButtonVariant::filled);
    print->setObjectName(u"preview-print"_s);
    widgets::setButtonIcon(print, u"print"_s);
    connect(print, &QPushButton::clicked, this, [this, fileName] {
        // The task takes the bytes and not the page, so it does not depend on the page staying
        // open while printing.
        async::run(
            [pdf = m_pdf, fileName]() -> QCoro::Task<> {
                auto printing = print::layoutPdf([pdf]() -> QCoro::Task<QByteArray> { co_return pdf; }, fileName);
                co_await printing;
            },
            u"template preview"_s);
    });
    m_share = share;
    m_print = print;
    share->setEnabled(false);
    print->setEnabled(false);
    row->addWidget(share);
    row->addWidget(print);
    column->addWidget(bar);
    column->addWidget(widgets::makeDivider());
    m_status = widgets::makeLabel({}, theme::TextStyle::bodyMedium);
    m_status->setObjectName(u"preview-status"_s);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(16, 16, 16, 16);
    m_status->hide();
    column->addWidget(m_status);
    // The page still works without a viewer: m_view stays null, the error text and a stretch take
    // its place, and the rendered file can still be saved and printed.
    try {
        m_view = pdf::pdfPages().createView(this);
        m_view->widget()->setObjectName(u"preview-pdf"_s);
        column->addWidget(m_view->widget(), 1);
    } catch (...) {
        async::reportError(std::current_exception(), u"template preview"_s);
        m_status->setText(errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine());
        widgets::setTone(m_status, widgets::Tone::error);
        m_status->show();
        column->addStretch(1);
    }
    // The page is in no layout of the window, so it follows the window's size through this filter.
    window->installEventFilter(this);
}

PreviewPage::~PreviewPage() = default;

void PreviewPage::open()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus();
    std::shared_ptr<const l10n::AppLocalizations> catalogue = l10n::l10nForDocument(m_language);
    // The coroutine owns copies of the sample and the layout and shares the catalogue, so the
    // rendering does not read from the page. The page may be closed while it waits, which is why
    // self is tested again after co_await and in the catch block.
    async::run(
        [self = QPointer(this), catalogue, cards = QList<reportcards::ReportCardDocument> {m_sample},
            layout = m_template]() -> QCoro::Task<> {
            try {
                auto rendering = reportcards::renderReportCards(cards, *catalogue, layout);
                QByteArray pdf = co_await rendering;
                if (self)
                    self->showPdf(std::move(pdf));
            } catch (...) {
                if (!self)
                    co_return;
                self->m_status->setText(
                    errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine());
                widgets::setTone(self->m_status, widgets::Tone::error);
                self->m_status->show();
                async::reportError(std::current_exception(), u"template preview"_s);
            }
        },
        u"template preview"_s);
}

// The bytes are stored before the buttons that use them are enabled, and rendered is emitted last,
// so a listener finds the page complete. m_view is null when the viewer could not be created.
void PreviewPage::showPdf(QByteArray pdf)
{
    m_pdf = std::move(pdf);
    if (m_view)
        m_view->setPdf(m_pdf);
    m_share->setEnabled(true);
    m_print->setEnabled(true);
    Q_EMIT rendered();
}

bool PreviewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base class returns false here, so the window still handles its own resize event.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillora::template_design

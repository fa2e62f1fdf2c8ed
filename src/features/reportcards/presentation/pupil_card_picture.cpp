/*
 * Prints one pupil's card to a PDF in the background and shows its first page as an image. A stack
 * holds four faces, and draw() switches from the spinner to the picture, the error or an empty
 * face once the print ends. The rendered page is kept at a fixed width, and fit() scales it to the
 * widget after a drawing and on each resize. A generation counter makes sure that the latest
 * request decides what is shown.
 */
#include "features/reportcards/presentation/pupil_card_picture.h"

#include "core/async/run.h"
#include "core/pdf_pages/pdf_pages.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/presentation/report_providers.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// The first page of a PDF at the width, white behind it; null when the bytes are no PDF.
QImage firstPage(const QByteArray& pdf, int width)
{
    // The height follows from the page's proportions: a page of 595 by 842 points at width 1000
    // becomes 1000 by 1415.
    return pdf::pdfPages().firstPage(
        pdf, [width](QSizeF points) { return QSize(width, qRound(width * points.height() / points.width())); });
}

} // namespace

PupilCardPicture::PupilCardPicture(PupilCardPictureRequest request, QWidget* parent)
    : QWidget(parent)
    , m_request(std::move(request))
{
    setObjectName(u"cardPreview"_s);
    m_stack = new QStackedLayout(this);
    m_spinnerBox = new QWidget(this);
    m_spinnerBox->setFixedHeight(320);
    auto* spinnerColumn = new QVBoxLayout(m_spinnerBox);
    spinnerColumn->addWidget(
        new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_spinnerBox), 0, Qt::AlignCenter);
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"cardPreviewPage"_s);
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_error = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_error->setObjectName(u"cardPreviewError"_s);
    m_error->setWordWrap(true);
    widgets::setTone(m_error, widgets::Tone::error);
    m_nothing = new QWidget(this);
    m_nothing->setFixedHeight(0);
    for (QWidget* face : {m_spinnerBox, static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_error), m_nothing})
        m_stack->addWidget(face);
    draw();
}

void PupilCardPicture::setRequest(PupilCardPictureRequest request)
{
    m_request = std::move(request);
    draw();
}

void PupilCardPicture::draw()
{
    // Each drawing remembers its own number. If setRequest() starts drawing 2 while drawing 1 is
    // waiting, drawing 1 finds m_generation at 2 and leaves the widget alone.
    const int generation = ++m_generation;
    m_loading = true;
    m_page = {};
    m_stack->setCurrentWidget(m_spinnerBox);
    async::run(
        [this, self = QPointer<PupilCardPicture>(this), generation, request = m_request]() -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(this);
            const std::shared_ptr<const ReportImageSource> images = scope.read(reportImagesProvider);
            PrintOptions options;
            options.sequenceId = request.sequenceId;
            QByteArray pdf;
            // Outcomes are noted here and shown after the try block, so that a failure of an
            // outdated drawing is dropped by the same test as its success.
            std::exception_ptr failure;
            bool noCard = false;
            try {
                auto printing = printWithTemplate(CardSources {images.get(), nullptr}, request.language, request.period,
                    request.schoolId, {request.studentId}, request.termId, options);
                pdf = co_await printing;
            } catch (const NoCardsToPrint&) {
                noCard = true;
            } catch (...) {
                failure = std::current_exception();
            }
            // self comes first: m_generation is a member and may not be read once the widget has
            // been destroyed during the wait.
            if (!self || generation != m_generation)
                co_return;
            m_loading = false;
            if (noCard) {
                m_stack->setCurrentWidget(m_nothing);
                co_return;
            }
            if (failure) {
                m_error->setText(widgets::uiTexts().reportCardsPreviewFailed(async::describeException(failure)));
                m_stack->setCurrentWidget(m_error);
                co_return;
            }
            m_page = firstPage(pdf, 1000);
            // A PDF that yields no image ends on the empty face, as if the pupil had no card.
            m_stack->setCurrentWidget(m_page.isNull() ? m_nothing : static_cast<QWidget*>(m_picture));
            fit();
        },
        u"card preview"_s);
}

void PupilCardPicture::fit()
{
    if (m_page.isNull())
        return;
    // At least 1, because scaledToWidth() returns a null image for a width of 0.
    const int width = std::max(1, contentsRect().width());
    // Scaled from the full page each time, not from the last pixmap, so repeated resizing does not
    // blur the card.
    const QImage scaled = m_page.scaledToWidth(width, Qt::SmoothTransformation);
    m_picture->setPixmap(QPixmap::fromImage(scaled));
    m_picture->setFixedHeight(scaled.height());
}

void PupilCardPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

} // namespace quillora::reportcards

/*
 * Shows one library material in a page laid over its window. open() picks a path by viewerKindFor:
 * a plain notice, or a spinner while the file or its signed address is fetched. Each fetch runs as
 * a task holding a QPointer to the page, tested again after each wait because the page can be
 * destroyed meanwhile. While the page lives, the outcome goes through showBody or showNotice,
 * which swap the one widget under the title bar, and settled() follows. The page is no part of a
 * layout, so an event filter on the window keeps its size in step.
 */
#include "features/library/presentation/material_viewer_page.h"

#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/pdf_pages/pdf_pages.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/video_player/video_player.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/library/data/library_repository.h"
#include "features/library/presentation/picture_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

// The path is lowered before the test, so a file stored as "notes.PDF" counts as well.
// viewerKindFor has already dealt with the pdf type when it asks, so there the path alone decides.
bool isPdfMaterial(const LibraryMaterial& material)
{
    return material.materialType == LibraryMaterialType::pdf
        || (material.storagePath && material.storagePath->toLower().endsWith(u".pdf"_s));
}

// Takes the exception as a pointer, so callers must fetch std::current_exception() inside their
// catch block; outside one it would be null.
QString viewerErrorText(std::exception_ptr error)
{
    return async::describeException(error);
}

// The video sits in a box of its own aspect (16:9 until it says), centred on black.
class VideoBox final : public QWidget {
public:
    explicit VideoBox(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"library-video"_s);
        // The box paints its own background, so the bars beside or above a video of another aspect
        // come out black and not in the colour of the page.
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
    }
    // Places the player at once, because the box may have had its last resize while there was no
    // player to place. The box keeps a plain pointer and does not delete the player itself.
    void setPlayer(video::VideoPlayerView* player)
    {
        m_player = player;
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // Tries the full width first and falls back to the full height when that is too tall. A box of
    // 1000 x 500 at 16:9 would need a height of 562, so the video becomes 888 x 500 and starts at
    // x = 56. The aspect is read again on each call, so a value the player learns later takes
    // effect at the next resize.
    void place()
    {
        if (!m_player)
            return;
        const double aspect = m_player->aspectRatio() > 0 ? m_player->aspectRatio() : 16.0 / 9.0;
        QSize size(width(), int(width() / aspect));
        if (size.height() > height())
            size = QSize(int(height() * aspect), height());
        m_player->widget()->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

    video::VideoPlayerView* m_player = nullptr;
};

// Built without a parent: showBody adds it to the column, which makes it a child of the page.
QWidget* centredSpinner()
{
    auto* box = new QWidget;
    box->setObjectName(u"library-viewer-loading"_s);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(new widgets::ProgressSpinner(32, 3), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

ViewerKind viewerKindFor(const LibraryMaterial& material)
{
    // The path is tested before the type, so even a video without a file gives noFile. startPdf
    // and signedAddress rely on this when they dereference storagePath unchecked.
    if (!material.storagePath || material.storagePath->isEmpty())
        return ViewerKind::noFile;
    switch (material.materialType) {
    case LibraryMaterialType::video:
        return ViewerKind::video;
    case LibraryMaterialType::image:
        return ViewerKind::image;
    case LibraryMaterialType::pdf:
        return ViewerKind::pdf;
    case LibraryMaterialType::book:
    case LibraryMaterialType::document:
        break;
    }
    // Reached by books and documents. One stored as "a.pdf" opens in the PDF viewer, one stored as
    // "a.epub" gets the notice.
    return isPdfMaterial(material) ? ViewerKind::pdf : ViewerKind::notAvailable;
}

// The window becomes the parent and is dereferenced here, so it must not be null. Nothing is shown
// or fetched until open().
MaterialViewerPage::MaterialViewerPage(LibraryMaterial material, QWidget* window)
    : QWidget(window)
    , m_material(std::move(material))
{
    setObjectName(u"material-viewer"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* back = new QToolButton;
    back->setObjectName(u"material-viewer-back"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    widgets::bindToolTip(back, &widgets::UiTexts::commonBack);
    // Deletion waits for the event loop, because the button that sends this click is itself a
    // child of the page.
    connect(back, &QToolButton::clicked, this, &QObject::deleteLater);
    row->addWidget(back);
    QLabel* title = widgets::makeLabel(m_material.title, theme::TextStyle::titleMedium);
    title->setObjectName(u"material-viewer-title"_s);
    title->setMinimumWidth(0);
    // With the Ignored policy a long title gives way to the width at hand; otherwise its text
    // would set the least width of the whole page.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    m_column->addWidget(bar);
    m_column->addWidget(widgets::makeDivider());
    // Qt does not resize a child outside a layout along with its parent, so eventFilter has to see
    // the window's resizes.
    window->installEventFilter(this);
}

// The two notice kinds emit settled() before this returns, so connect to the signal before
// calling. The other kinds put up a spinner first and settle later.
void MaterialViewerPage::open()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus();
    switch (viewerKindFor(m_material)) {
    case ViewerKind::noFile:
        showNotice(u"error_outline"_s, u"This material has no file."_s);
        break;
    case ViewerKind::notAvailable:
        showNotice(u"visibility_off"_s,
            u"An in-app preview for this format is not available yet. Materials are view-only and cannot be "
            "downloaded."_s);
        break;
    case ViewerKind::pdf:
        startPdf();
        break;
    case ViewerKind::image:
        startImage();
        break;
    case ViewerKind::video:
        startVideo();
        break;
    }
}

// Swaps the widget below the bar; the column makes the new one a child of the page. The old body
// goes through deleteLater, since the call may come from a callback of that very body, as when a
// shown video fails. m_body is a QPointer, so a body already destroyed reads as null and is
// skipped.
void MaterialViewerPage::showBody(QWidget* body)
{
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_column->addWidget(body, 1);
}

// Also ends a failed path: it replaces the spinner or the viewer and emits settled(), so callers
// have nothing more to signal.
void MaterialViewerPage::showNotice(const QString& icon, const QString& text)
{
    auto* notice = new QWidget;
    notice->setObjectName(u"material-viewer-notice"_s);
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(new widgets::IconView(icon, 56, theme::ColorRole::onSurfaceVariant), 0, Qt::AlignHCenter);
    QLabel* label = widgets::makeLabel(text, theme::TextStyle::bodyLarge);
    label->setObjectName(u"material-viewer-notice-text"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    widgets::setTone(label, widgets::Tone::muted);
    layout->addWidget(label);
    layout->addStretch(1);
    showBody(notice);
    Q_EMIT settled();
}

void MaterialViewerPage::startPdf()
{
    showBody(centredSpinner());
    // The repository is read here, while the page surely exists, and the task carries it along
    // with a copy of the path. The download itself then needs nothing from the page.
    const auto repository = state::scopeFor(this).read(libraryRepositoryProvider);
    async::run(
        [self = QPointer(this), repository, path = *m_material.storagePath]() -> QCoro::Task<> {
            QByteArray bytes;
            try {
                auto fetching = repository->downloadBytes(path);
                bytes = co_await fetching;
            } catch (...) {
                if (self)
                    self->showNotice(
                        u"error_outline"_s, u"Could not open: "_s + viewerErrorText(std::current_exception()));
                co_return;
            }
            // The page may have been closed during the download; the bytes are then dropped.
            if (!self)
                co_return;
            // A second try block, because building the view or loading the bytes can fail after a
            // good download. Nothing is awaited from here on, so `self` needs no further test, not
            // even in the catch.
            try {
                pdf::PdfPagesView* view = pdf::pdfPages().createView(self);
                view->widget()->setObjectName(u"library-pdf"_s);
                view->setPdf(bytes);
                self->showBody(view->widget());
                Q_EMIT self->settled();
            } catch (...) {
                self->showNotice(u"error_outline"_s, u"Could not open: "_s + viewerErrorText(std::current_exception()));
            }
        },
        u"library viewer"_s);
}

// Static, with the page passed as a QPointer, so that the coroutine can outlive the page. The page
// must still exist on entry, because its scope and its path are read before the first wait.
QCoro::Task<std::optional<QUrl>> MaterialViewerPage::signedAddress(
    QPointer<MaterialViewerPage> self, QString failurePrefix)
{
    const auto repository = state::scopeFor(self).read(libraryRepositoryProvider);
    QUrl url;
    try {
        auto signing = repository->signedUrl(*self->m_material.storagePath);
        url = co_await signing;
    } catch (...) {
        if (self)
            self->showNotice(u"error_outline"_s, failurePrefix + viewerErrorText(std::current_exception()));
        co_return std::nullopt;
    }
    // An address that arrives after the page has gone is discarded. Callers still test `self`
    // themselves before they use the page.
    if (!self)
        co_return std::nullopt;
    co_return url;
}

void MaterialViewerPage::startImage()
{
    showBody(centredSpinner());
    async::run(
        [self = QPointer(this)]() -> QCoro::Task<> {
            auto signing = signedAddress(self, u"Could not open: "_s);
            const std::optional<QUrl> url = co_await signing;
            if (!url || !self)
                co_return;
            // The manager is a child of the page and owns its replies, so destroying the page also
            // ends a download in progress.
            auto* network = new QNetworkAccessManager(self);
            QNetworkReply* reply = network->get(QNetworkRequest(*url));
            // With the page as context object, Qt drops the connection when the page dies. That is
            // why the handler may use `self` without a test.
            QObject::connect(reply, &QNetworkReply::finished, self, [self, reply] {
                // A reply must not be deleted inside its own finished handler, and its bytes are
                // still to be read below; deleteLater allows both.
                reply->deleteLater();
                const QImage image = QImage::fromData(reply->readAll());
                // A failed request and bytes that Qt cannot decode end in the same notice.
                if (reply->error() != QNetworkReply::NoError || image.isNull()) {
                    self->showNotice(u"broken_image"_s, u"Could not display this image."_s);
                    return;
                }
                self->showBody(new PictureView(image));
                Q_EMIT self->settled();
            });
        },
        u"library viewer"_s);
}

void MaterialViewerPage::startVideo()
{
    showBody(centredSpinner());
    async::run(
        [self = QPointer(this)]() -> QCoro::Task<> {
            auto signing = signedAddress(self, u"Could not play: "_s);
            const std::optional<QUrl> url = co_await signing;
            if (!url || !self)
                co_return;
            // The box starts as a hidden child of the page outside the column, so the spinner
            // stays visible until the player reports that it is ready.
            auto* box = new VideoBox(self);
            box->hide();
            try {
                // The player belongs to its box, and the box to the page: closing the page releases both.
                video::VideoPlayerView* player = video::videoPlayers().createPlayer(box, *url,
                    {.ready =
                            [self, box] {
                                self->showBody(box);
                                // The box was hidden explicitly, and adding it to a layout does
                                // not undo that, so it has to be shown by hand.
                                box->show();
                                Q_EMIT self->settled();
                            },
                        .failed =
                            [self, box](const QString& error) {
                                // If the video fails before it was ready, the box is not the body
                                // yet and showBody would not remove it. If it fails later,
                                // showBody asks for the deletion a second time, which Qt permits.
                                box->deleteLater();
                                self->showNotice(u"error_outline"_s, u"Could not play: "_s + error);
                            }});
                box->setPlayer(player);
            } catch (...) {
                // Covers a player that could not be created at all; the box is still outside the
                // column and has to be removed here.
                box->deleteLater();
                self->showNotice(u"error_outline"_s, u"Could not play: "_s + viewerErrorText(std::current_exception()));
            }
        },
        u"library viewer"_s);
}

bool MaterialViewerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is passed on and not consumed, so the window handles its own resize as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillora::library

/*
 * Loads one pupil's report card through a provider keyed by CardPreviewKey and shows the result in
 * a widget. The constructor watches the provider for its key, and each value delivered goes to
 * show(), which replaces the single child with a progress bar, an error text, a canvas page or
 * nothing. The last value is kept so that a language change can redraw it.
 */
#include "features/reportcards/presentation/template_card_preview.h"

#include "core/state/ref.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "features/reportcards/presentation/report_providers.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Takes the shared pointer by value so that the coroutine frame keeps the image source alive:
// cardPreview() gets only the raw pointer and may still need it while this is suspended.
QCoro::Task<CardPreview> previewOf(std::shared_ptr<const ReportImageSource> images, CardPreviewKey key)
{
    auto previewTask = cardPreview(CardSources {images.get(), nullptr}, std::move(key));
    co_return co_await previewTask;
}

// Gives an empty text for a null pointer and for an exception not derived from std::exception.
QString errorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return {};
}

} // namespace

size_t qHash(const CardPreviewKey& key, size_t seed) noexcept
{
    // has_value() is hashed beside the text because value_or() turns a missing sequenceId into an
    // empty one; without it two keys differing only in that would always collide.
    return qHashMulti(seed, key.language.code(), int(key.period), key.schoolId, key.sequenceId.value_or(QString()),
        key.sequenceId.has_value(), key.studentId, key.termId);
}

const state::Family<state::AsyncValue<CardPreview>, CardPreviewKey> cardPreviewProvider
    = state::family<CardPreviewKey>([](state::Ref& ref, const CardPreviewKey& key) {
          return ref.task(previewOf(ref.watch(reportImagesProvider), key));
      });

TemplateCardPreview::TemplateCardPreview(CardPreviewKey key, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(key))
{
    setObjectName(u"template_card_preview"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // The layout must exist before the watch starts, because show() fetches it with layout() and
    // inserts ahead of its stretch.
    state::watch(
        this, cardPreviewProvider(m_key), [this](const state::AsyncValue<CardPreview>& value) { show(value); });
}

void TemplateCardPreview::show(const state::AsyncValue<CardPreview>& value)
{
    m_value = value;
    // m_page is either null or the same object as m_shown, so both are cleared together; otherwise
    // page() would return a deleted widget.
    delete m_shown;
    m_shown = nullptr;
    m_page = nullptr;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (value.isLoading()) {
        auto* box = new QWidget;
        box->setFixedHeight(320);
        auto* inner = new QVBoxLayout(box);
        auto* progress = new QProgressBar;
        progress->setObjectName(u"template_card_preview_loading"_s);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(160);
        inner->addWidget(progress, 0, Qt::AlignCenter);
        m_shown = box;
    } else if (value.hasError()) {
        auto* label = new QLabel(widgets::uiTexts().tplPreviewFailed(errorText(value.error())));
        label->setObjectName(u"template_card_preview_error"_s);
        label->setWordWrap(true);
        label->setContentsMargins(16, 16, 16, 16);
        label->setStyleSheet(u"color: %1;"_s.arg(theme::themeColor(theme::ColorRole::error).name()));
        m_shown = label;
    } else if (value.value().doc) {
        m_page = new CanvasPage({value.value().layout, *value.value().doc}, widgets::uiTexts());
        m_shown = m_page;
    }
    if (m_shown)
        layout->insertWidget(0, m_shown);
    updateGeometry();
}

void TemplateCardPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Texts are read when a child is built, so a new language needs a new child, made from the
    // stored value without loading again.
    if (event->type() == QEvent::LanguageChange)
        show(m_value);
}

} // namespace quillora::reportcards

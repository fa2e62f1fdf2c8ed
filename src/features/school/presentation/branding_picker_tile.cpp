/*
 * Lets the user upload, replace or remove one branding picture of a school. The constructor lays
 * the tile out for the path it is given, and that layout stays fixed: a new path needs a new tile.
 * The buttons start coroutines that mark the tile busy, await the repository and then, if the tile
 * still exists, report a failure and release the buttons. A success shows no message here, since
 * the changed picture is what the user sees once the school's row brings the new path.
 */
#include "features/school/presentation/branding_picker_tile.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/theme/typography.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/school/data/school_repository.h"
#include "features/school/domain/branding.h"
#include "features/school/presentation/branding_image.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

// Rethrows the stored exception to choose the message by its type; `error` must not be null, which
// the caller ensures by asking only after a failure. The two picture errors have texts of their
// own, and anything else goes through the general failure text.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BrandingTooLarge&) {
        return widgets::uiTexts().schoolBrandingTooLarge(u"4"_s);
    } catch (const BrandingNotAnImage&) {
        return widgets::uiTexts().schoolBrandingNotAnImage();
    } catch (...) {
        return widgets::uiTexts().schoolBrandingUploadFailed(
            errors::shownFailure(error, widgets::uiTexts(), u"uploading a branding picture"_s));
    }
}

} // namespace

BrandingPickerTile::BrandingPickerTile(QString schoolId, QString kind, const QString& title, const QString& hint,
    std::optional<QString> path, bool required, int previewWidth, int previewHeight, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_kind(std::move(kind))
    , m_hasPicture(path && !path->isEmpty())
{
    setObjectName(u"brandingPickerTile_"_s + m_kind);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Only the kind "banner" fills its box and is cut at the edges; any other kind is shown whole.
    const BrandingFit fit = m_kind == u"banner" ? BrandingFit::cover : BrandingFit::contain;
    row->addWidget(new BrandingImage(path, previewWidth, previewHeight, fit, nullptr, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* titleLabel = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, this);
    titleLabel->setObjectName(u"brandingTitle"_s);
    titleLabel->setFont(theme::textFont(theme::TextStyle::titleSmall));
    titleLabel->setText(title);
    titleRow->addWidget(titleLabel, 1);
    // The mark and the "none" line below depend on the path given at construction, so they do not
    // change during an upload.
    if (required && !m_hasPicture) {
        auto* missing = new widgets::IconView(u"error_outline"_s, 16, theme::ColorRole::error, this);
        missing->setObjectName(u"brandingMissing"_s);
        titleRow->addWidget(missing);
    }
    column->addLayout(titleRow);
    QLabel* hintLabel = widgets::makeLabel(hint, theme::TextStyle::bodySmall, this);
    hintLabel->setWordWrap(true);
    widgets::setTone(hintLabel, widgets::Tone::muted);
    column->addWidget(hintLabel);
    if (!m_hasPicture) {
        QLabel* none = widgets::makeLabel(&widgets::UiTexts::schoolBrandingNone, theme::TextStyle::bodySmall, this);
        none->setObjectName(u"brandingNone"_s);
        widgets::setTone(none, required ? widgets::Tone::error : widgets::Tone::muted);
        column->addWidget(none);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_upload = widgets::makeButton(
        m_hasPicture ? widgets::uiTexts().schoolBrandingReplace() : widgets::uiTexts().schoolBrandingUpload(),
        widgets::ButtonVariant::outlined, this);
    m_upload->setObjectName(u"brandingUpload"_s);
    m_upload->setIcon(theme::Icon::icon(u"upload"_s, theme::ColorRole::primary));
    connect(m_upload, &QPushButton::clicked, this, &BrandingPickerTile::pick);
    buttons->addWidget(m_upload);
    // Without a picture there is nothing to remove, so m_remove stays null and setBusy() has to
    // check it.
    if (m_hasPicture) {
        m_remove = widgets::makeButton(&widgets::UiTexts::schoolBrandingRemove, widgets::ButtonVariant::text, this);
        m_remove->setObjectName(u"brandingRemove"_s);
        connect(m_remove, &QPushButton::clicked, this, [this] { async::run(remove(), u"branding"_s); });
        buttons->addWidget(m_remove);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
}

void BrandingPickerTile::setBusy(bool busy)
{
    m_busy = busy;
    m_upload->setEnabled(!busy);
    // The busy icon is a spinner tied to the button; setting the upload icon again replaces it
    // when the operation ends.
    m_upload->setIcon(busy ? widgets::ProgressSpinner::icon(2, theme::ColorRole::primary, m_upload)
                           : theme::Icon::icon(u"upload"_s, theme::ColorRole::primary));
    m_upload->setIconSize(busy ? QSize(14, 14) : QSize(18, 18));
    if (m_remove)
        m_remove->setEnabled(!busy);
}

void BrandingPickerTile::pick()
{
    // The buttons are disabled while busy, but pick() is public and can be called without them.
    if (m_busy)
        return;
    const QString path = QFileDialog::getOpenFileName(this, {}, {}, u"Images (*.png *.jpg *.jpeg *.webp *.gif)"_s);
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty())
        async::run(upload(path), u"branding"_s);
}

QCoro::Task<> BrandingPickerTile::upload(QString filePath)
{
    // The tile can be deleted while the upload is awaited, for example when its page rebuilds the
    // branding section. The guarded pointer then turns null and tells the rest of the coroutine to
    // stop.
    const QPointer<BrandingPickerTile> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        QFile file(filePath);
        // A file that cannot be opened takes the same way as a failed upload: the exception is
        // caught below and becomes a message.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        QByteArray bytes = file.readAll();
        const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
        // These copies live in the coroutine's own frame, so they outlast the tile if it goes away
        // during the await.
        const QString name = QFileInfo(filePath).fileName();
        const QString schoolId = m_schoolId;
        const QString kind = m_kind;
        co_await repository->uploadBranding(std::move(bytes), name, schoolId, kind);
    } catch (...) {
        // The failure is only kept here, because showing it needs the tile, and whether that still
        // exists is checked first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        widgets::showTransientMessage(this, failureText(failure));
    setBusy(false);
}

QCoro::Task<> BrandingPickerTile::remove()
{
    // Follows the same steps as upload(): guard, busy, await, check, report. The branding-specific
    // errors are not told apart here, as no file is being sent.
    const QPointer<BrandingPickerTile> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
        const QString schoolId = m_schoolId;
        const QString kind = m_kind;
        co_await repository->clearBranding(schoolId, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        widgets::showTransientMessage(this,
            widgets::uiTexts().schoolBrandingUploadFailed(
                errors::shownFailure(failure, widgets::uiTexts(), u"removing a branding picture"_s)));
    setBusy(false);
}

} // namespace quillora::school

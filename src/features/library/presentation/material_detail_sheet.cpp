/*
 * Shows one material in a sheet and opens the viewer if the user asks for it. showMaterialDetail
 * waits for the sheet, whose content materialSheetBody builds; the open button finishes the sheet
 * with a value, and that value leads on to the viewer. Removal runs as a coroutine of its own,
 * started from the sheet's button, and dismisses the sheet once the deletion has succeeded.
 * Widgets can be destroyed during a wait, so both coroutines hold them through QPointer and test
 * it again after waiting.
 */
#include "features/library/presentation/material_detail_sheet.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/library/data/library_repository.h"
#include "features/library/presentation/library_type_labels.h"
#include "features/library/presentation/material_viewer_page.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

// The type's accent as a diagonal gradient, its icon large and white in the middle.
class MaterialBanner final : public QWidget {
public:
    explicit MaterialBanner(LibraryMaterialType type)
        : m_type(type)
    {
        setObjectName(u"material-sheet-banner"_s);
        setFixedHeight(120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint rather than stored, so a book's banner takes the theme colour of
        // the moment.
        QColor start = libraryTypeAccent(m_type);
        QColor end = start;
        start.setAlphaF(0.9);
        end.setAlphaF(0.6);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 12, 12);
        // Half of the 56-pixel side is taken off the centre to get the square's top left corner.
        theme::Icon::paint(
            painter, QRectF(rect().center() - QPointF(28, 28), QSizeF(56, 56)), libraryTypeIcon(m_type), Qt::white);
    }

private:
    LibraryMaterialType m_type;
};

QWidget* materialTag(const QString& icon, const widgets::ShownText& text)
{
    auto* tag = new QWidget;
    tag->setObjectName(u"material-sheet-tag"_s);
    // Lets the style draw this plain widget's background, so that a style sheet rule can reach it
    // through the "surface" property.
    tag->setAttribute(Qt::WA_StyledBackground);
    tag->setProperty("surface", u"muted"_s);
    auto* row = new QHBoxLayout(tag);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(4);
    row->addWidget(new widgets::IconView(icon, 16, theme::ColorRole::onSurfaceVariant));
    row->addWidget(widgets::makeLabel(text, theme::TextStyle::labelMedium));
    return tag;
}

QWidget* materialTags(const LibraryMaterial& material)
{
    auto* tags = new QWidget;
    auto* wrap = new widgets::WrapLayout(tags, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    const LibraryMaterialType type = material.materialType;
    // A callable instead of a finished string, so the label can be asked for again; it captures
    // the type by value because it may outlive the material reference.
    wrap->addWidget(materialTag(u"category"_s, [type] { return localizedLabel(type, widgets::uiTexts()); }));
    if (material.scope == LibraryScope::school)
        wrap->addWidget(materialTag(u"school"_s, &widgets::UiTexts::materialSheetSchoolLibrary));
    else
        wrap->addWidget(materialTag(u"public"_s, &widgets::UiTexts::materialSheetGeneralLibrary));
    if (!material.categoryName.isEmpty())
        wrap->addWidget(materialTag(u"folder"_s, material.categoryName));
    // A missing or zero size has an empty label and gets no tag, while 1536 bytes give one reading
    // "1.5 KB".
    if (!material.sizeLabel().isEmpty())
        wrap->addWidget(materialTag(u"storage"_s, material.sizeLabel()));
    return tags;
}

// Asks for confirmation, deletes the row, then closes the sheet. The coroutine reads its captures
// after each wait, so the closure must live until it ends; the material is copied into it because
// the caller's reference may be gone by then.
void removeMaterial(widgets::AppSheet& sheet, const LibraryMaterial& material)
{
    async::run(
        [guard = QPointer<widgets::AppSheet>(&sheet), material]() -> QCoro::Task<> {
            const widgets::UiTexts& t = widgets::uiTexts();
            auto asking = widgets::confirmAction(guard, t.materialSheetRemoveBody(material.title),
                t.materialSheetRemoveTitle(), {.confirmLabel = t.materialSheetRemove(), .destructive = true});
            // The answer is awaited before the guard is tested, since the sheet may disappear
            // while the question is open.
            if (!co_await asking || !guard)
                co_return;
            // Read only now, from a sheet known to exist. The local shared pointer keeps the
            // repository alive through the deletion even if the sheet goes meanwhile.
            const auto repository = state::scopeFor(guard).read(libraryRepositoryProvider);
            try {
                auto removing = repository->deleteMaterial(material.id);
                co_await removing;
            } catch (...) {
                // A failure leaves the sheet open with the message on it. The exception is
                // described inside the handler, as std::current_exception() is empty outside one.
                if (guard)
                    widgets::showErrorMessage(guard,
                        widgets::uiTexts().materialSheetRemoveFailed(
                            async::describeException(std::current_exception())));
                co_return;
            }
            if (guard)
                guard->dismiss();
        },
        u"library removal"_s);
}

// Lays out the sheet from top to bottom, leaving out authors and description when they are empty.
// canRemove decides only whether the remove button exists.
QWidget* materialSheetBody(widgets::AppSheet& sheet, const LibraryMaterial& material, bool canRemove)
{
    auto* body = new QWidget;
    body->setObjectName(u"material-sheet"_s);
    body->setMaximumWidth(560);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new MaterialBanner(material.materialType));
    QLabel* title = widgets::makeLabel(material.title, theme::TextStyle::titleLarge);
    title->setObjectName(u"material-sheet-title"_s);
    title->setWordWrap(true);
    widgets::setBold(title);
    column->addWidget(title);
    if (!material.authors.isEmpty()) {
        const QString authors = material.authors;
        QLabel* by = widgets::makeLabel(
            [authors] { return widgets::uiTexts().materialSheetByAuthors(authors); }, theme::TextStyle::bodyMedium);
        by->setObjectName(u"material-sheet-authors"_s);
        by->setWordWrap(true);
        widgets::setTone(by, widgets::Tone::muted);
        column->addWidget(by);
    }
    column->addWidget(materialTags(material));
    if (!material.description.isEmpty()) {
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::materialSheetAbout, theme::TextStyle::titleSmall));
        QLabel* about = widgets::makeLabel(material.description, theme::TextStyle::bodyMedium);
        about->setObjectName(u"material-sheet-description"_s);
        about->setWordWrap(true);
        column->addWidget(about);
    }
    auto* actions = new QHBoxLayout;
    QPushButton* open = widgets::makeButton(&widgets::UiTexts::materialSheetOpenInViewer);
    open->setObjectName(u"material-sheet-open"_s);
    widgets::setButtonIcon(open, u"visibility"_s);
    // The sheet is also the connection's context, so the captured reference is not used after the
    // sheet is destroyed. showMaterialDetail tests only that a value came back, not its text.
    QObject::connect(open, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(u"open"_s); });
    actions->addWidget(open, 1);
    if (canRemove) {
        auto* remove = new QToolButton;
        remove->setObjectName(u"material-sheet-remove"_s);
        remove->setIcon(theme::Icon::icon(u"delete_outline"_s, theme::ColorRole::error));
        remove->setIconSize(QSize(22, 22));
        widgets::bindToolTip(remove, &widgets::UiTexts::materialSheetRemove);
        // Copies the material, as the click comes long after this function's reference parameter
        // has ended.
        QObject::connect(
            remove, &QToolButton::clicked, &sheet, [&sheet, material] { removeMaterial(sheet, material); });
        actions->addWidget(remove);
    }
    column->addLayout(actions);
    auto* notice = new QHBoxLayout;
    // Aligned to the top so that the lock stays beside the first line when the notice wraps.
    notice->addWidget(new widgets::IconView(u"lock"_s, 16, theme::ColorRole::onSurfaceVariant), 0, Qt::AlignTop);
    QLabel* viewOnly = widgets::makeLabel(&widgets::UiTexts::materialSheetViewOnlyNotice, theme::TextStyle::bodySmall);
    viewOnly->setObjectName(u"material-sheet-view-only"_s);
    viewOnly->setWordWrap(true);
    widgets::setTone(viewOnly, widgets::Tone::muted);
    notice->addWidget(viewOnly, 1);
    column->addLayout(notice);
    return body;
}

} // namespace

// The material is taken by value so that it lives in the coroutine's frame across the wait and is
// still there for the viewer.
QCoro::Task<> showMaterialDetail(QWidget* context, LibraryMaterial material, bool canRemove)
{
    // Taken before the first suspension; afterwards the raw context pointer may dangle and only
    // the guard is used.
    const QPointer<QWidget> guard(context);
    auto showing = widgets::showAppSheet(context, material.title,
        [material, canRemove](widgets::AppSheet& sheet) { return materialSheetBody(sheet, material, canRemove); });
    const std::optional<QVariant> chosen = co_await showing;
    // No value means the sheet closed without the open button; an empty guard means there is no
    // window left to show the viewer in.
    if (!chosen || !guard)
        co_return;
    // Parented to the window rather than to the context widget, so the viewer can outlast that
    // widget and is deleted with the window at the latest.
    auto* viewer = new MaterialViewerPage(material, guard->window());
    viewer->open();
}

} // namespace quillora::library

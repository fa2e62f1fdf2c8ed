#include "core/widgets/app_sheet.h"

#include "core/adaptive/screen_shape.h"
#include "core/theme/typography.h"
#include "core/widgets/elevation_shadow.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

constexpr int dialogContentWidth = 460;
constexpr int sideMargin = 24;
// A bottom sheet that is not full height never takes more than this share of the window.
constexpr double bottomSheetHeightLimit = 9.0 / 16.0;
// The bottom sheet's top corners, as the style sheet rounds them.
constexpr int sheetCornerRadius = 28;
// A dialog's body is never lower than this, even in a very low window.
constexpr int dialogMinimumBody = 120;

// The dialog form: Escape and the close button count as dismissal.
class SheetDialog final : public QDialog {
public:
    SheetDialog(QWidget* parent, AppSheet* sheet)
        : QDialog(parent)
        , m_sheet(sheet)
    {
        setObjectName(u"appSheetDialog"_s);
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
    }

    void reject() override
    {
        if (m_sheet && m_sheet->dismissible())
            m_sheet->dismiss();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The sheet decides: it closes this dialog itself once it has its outcome.
        event->ignore();
        reject();
    }

private:
    QPointer<AppSheet> m_sheet;
};

// The veil over the window while a dialog of it is open, with the dialog's shadow cast on it where the dialog
// lies over the window, so that the window's cards do not merge with the dialog's; it goes with the dialog.
class DialogScrim final : public QWidget {
public:
    DialogScrim(QWidget* window, QWidget* dialog)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(u"appSheetScrim"_s);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        dialog->installEventFilter(this);
        setGeometry(window->rect());
        connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        if (watched == m_dialog
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
            update();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!m_dialog || !m_dialog->isVisible())
            return;
        const QRect frame = m_dialog->frameGeometry();
        QPainter painter(this);
        paintElevationShadow(painter, QRect(mapFromGlobal(frame.topLeft()), frame.size()), 0);
    }

private:
    QPointer<QWidget> m_dialog;
};

// The bottom-sheet form: a veil over the whole window with the sheet along its bottom edge.
class SheetOverlay final : public QWidget {
public:
    SheetOverlay(QWidget* window, double maxSize)
        : QWidget(window)
        , m_maxSize(maxSize)
    {
        setObjectName(u"appSheetOverlay"_s);
        setAttribute(Qt::WA_StyledBackground);
        setFocusPolicy(Qt::StrongFocus);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    void setSheet(AppSheet* sheet)
    {
        m_sheet = sheet;
        placeSheet();
    }

    // Dragging the sheet down moves it; far enough and it is dismissed.
    void dragBy(int dy)
    {
        m_drag = qMax(0, m_drag + dy);
        placeSheet();
    }
    void endDrag()
    {
        if (m_sheet && m_drag > m_sheet->height() / 3) {
            m_sheet->dismiss();
            return;
        }
        m_drag = 0;
        placeSheet();
    }

    int heightLimit() const { return int(height() * qMin(m_maxSize, bottomSheetHeightLimit)); }

    // Places the sheet again at the height it asks for now (its content grew or shrank).
    void refit() { placeSheet(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            placeSheet();
        }
        return false;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_sheet && !m_sheet->geometry().contains(event->position().toPoint()) && m_sheet->dismissible())
            m_sheet->dismiss();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && m_sheet && m_sheet->dismissible())
            m_sheet->dismiss();
    }

    void resizeEvent(QResizeEvent*) override { placeSheet(); }

    void paintEvent(QPaintEvent*) override
    {
        if (!m_sheet)
            return;
        QPainter painter(this);
        paintElevationShadow(painter, m_sheet->geometry(), sheetCornerRadius);
    }

private:
    void placeSheet()
    {
        if (!m_sheet)
            return;
        const int sheetHeight = qMin(m_sheet->preferredHeight(width()), heightLimit());
        m_sheet->setGeometry(0, height() - sheetHeight + m_drag, width(), sheetHeight);
        update();
    }

    QPointer<AppSheet> m_sheet;
    double m_maxSize;
    int m_drag = 0;
};

// Follows the layout of a sheet's content: when the content asks for another size (an error shown under a field, a
// step of a flow), `fit` runs once the layout has settled, so that the sheet grows for it rather than hiding it
// below its fold.
class SheetGrowth final : public QObject {
public:
    SheetGrowth(QWidget* content, std::function<void()> fit)
        : QObject(content)
        , m_fit(std::move(fit))
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                m_fit();
            });
        }
        return false;
    }

private:
    std::function<void()> m_fit;
    bool m_pending = false;
};

// The grip at the top of a bottom sheet.
class SheetHandle final : public QWidget {
public:
    SheetHandle(QWidget* parent, bool draggable)
        : QWidget(parent)
        , m_draggable(draggable)
    {
        setObjectName(u"appSheetHandleArea"_s);
        setFixedHeight(22);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 10, 0, 8);
        auto* grip = new QFrame(this);
        grip->setObjectName(u"appSheetHandle"_s);
        grip->setFixedSize(32, 4);
        layout->addWidget(grip, 0, Qt::AlignCenter);
        if (draggable)
            setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_lastY = event->globalPosition().y(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_draggable || !(event->buttons() & Qt::LeftButton))
            return;
        const double y = event->globalPosition().y();
        if (auto* overlay = dynamic_cast<SheetOverlay*>(parentWidget()->parentWidget()))
            overlay->dragBy(int(y - m_lastY));
        m_lastY = y;
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (!m_draggable)
            return;
        if (auto* overlay = dynamic_cast<SheetOverlay*>(parentWidget()->parentWidget()))
            overlay->endDrag();
    }

private:
    bool m_draggable;
    double m_lastY = 0;
};

} // namespace

AppSheet::AppSheet(Presentation presentation, SheetOptions options, std::shared_ptr<detail::Outcome> outcome)
    : m_presentation(presentation)
    , m_options(options)
    , m_outcome(std::move(outcome))
{
    setObjectName(presentation == Presentation::bottomSheet ? u"appSheetPanel"_s : u"appSheet"_s);
    setAttribute(Qt::WA_StyledBackground);
}

AppSheet::~AppSheet()
{
    // Taken away with its window: the waiting task hears of it as a dismissal.
    complete(std::nullopt);
}

AppSheet* AppSheet::open(QWidget* context, const QString& title, const SheetContentBuilder& content,
    const SheetActionsBuilder& actions, SheetOptions options, std::shared_ptr<detail::Outcome> outcome)
{
    QWidget* window = context->window();
    const bool narrow = adaptive::isNarrowWidth(window->width());
    auto* sheet = new AppSheet(narrow ? Presentation::bottomSheet : Presentation::dialog, options, std::move(outcome));
    if (narrow) {
        auto* overlay = new SheetOverlay(window, options.maxSize);
        sheet->setParent(overlay);
        sheet->m_host = overlay;
        sheet->build(title, content, actions, window->height());
        overlay->setSheet(sheet);
        overlay->raise();
        overlay->show();
        overlay->setFocus();
    } else {
        auto* dialog = new SheetDialog(window, sheet);
        dialog->setWindowTitle(title);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        sheet->m_host = dialog;
        sheet->build(title, content, actions, window->height());
        window->installEventFilter(sheet);
        new DialogScrim(window, dialog);
        dialog->show();
    }
    return sheet;
}

void AppSheet::build(
    const QString& title, const SheetContentBuilder& content, const SheetActionsBuilder& actions, int windowHeight)
{
    const bool bottom = m_presentation == Presentation::bottomSheet;
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, bottom ? 0 : 24, 0, bottom ? 0 : 16);

    if (bottom) {
        m_handle = new SheetHandle(this, m_options.dismissible);
        m_layout->addWidget(m_handle);
    }
    m_title = makeLabel(title, theme::TextStyle::titleLarge, this);
    m_title->setObjectName(u"appSheetTitle"_s);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(sideMargin, 0, sideMargin, bottom ? 8 : 16);
    m_layout->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"appSheetScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    auto* holder = new QWidget;
    holder->setObjectName(u"scrollContent"_s);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(sideMargin, 0, sideMargin, bottom ? 24 : 8);
    m_content = new QWidget(holder);
    m_content->setObjectName(u"appSheetContent"_s);
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* built = content ? content(*this) : nullptr)
        contentLayout->addWidget(built);
    holderLayout->addWidget(m_content);
    m_scroll->setWidget(holder);
    m_layout->addWidget(m_scroll, 1);

    const QList<QWidget*> actionWidgets = actions ? actions(*this) : QList<QWidget*>();
    if (!actionWidgets.isEmpty()) {
        m_actions = new QWidget(this);
        m_actions->setObjectName(u"appSheetActions"_s);
        m_actions->setAttribute(Qt::WA_StyledBackground);
        auto* row = new WrapLayout(m_actions, 8, 4, Qt::AlignRight);
        if (bottom)
            row->setContentsMargins(sideMargin, 8, sideMargin, 16);
        else
            row->setContentsMargins(sideMargin, 16, sideMargin, 0);
        for (QWidget* action : actionWidgets)
            row->addWidget(action);
        m_layout->addWidget(m_actions);
        if (!bottom)
            m_actions->setProperty("dialogActions", true);
    }

    if (!bottom) {
        // A fixed content width; the body is as tall as the content, up to what the window leaves, and scrolls
        // beyond. It follows the content as it loads or grows, and the window as it is resized.
        m_content->setFixedWidth(dialogContentWidth);
        const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
        m_scroll->setFixedWidth(dialogContentWidth + 2 * sideMargin + scrollBar);
        m_windowHeight = windowHeight;
        holder->installEventFilter(this);
        if (m_host)
            m_host->installEventFilter(this);
        fitDialogBody();
    } else {
        new SheetGrowth(holder, [this] {
            if (auto* overlay = dynamic_cast<SheetOverlay*>(m_host.data()))
                overlay->refit();
        });
    }
}

int AppSheet::dialogBodyLimit() const
{
    const QMargins margins = m_layout->contentsMargins();
    const int width = m_scroll->width();
    const auto heightOf = [width](const QWidget* w) {
        if (!w)
            return 0;
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    const int around = margins.top() + heightOf(m_title) + heightOf(m_actions) + margins.bottom();
    return qMax(dialogMinimumBody, int(m_windowHeight * m_options.maxSize) - around);
}

void AppSheet::fitDialogBody()
{
    const QWidget* holder = m_scroll->widget();
    const int width = dialogContentWidth + 2 * sideMargin;
    const int content = holder->layout()->hasHeightForWidth() ? holder->layout()->totalHeightForWidth(width)
                                                              : holder->sizeHint().height();
    const int body = qMin(content, dialogBodyLimit());
    if (m_scroll->minimumHeight() == body && m_scroll->maximumHeight() == body)
        return;
    m_scroll->setFixedHeight(body);
    auto* dialog = qobject_cast<QDialog*>(m_host.data());
    if (!dialog || !dialog->isVisible())
        return;
    dialog->adjustSize();
    centreDialog();
}

void AppSheet::centreDialog()
{
    // Grown or shrunk, the dialog stays centred over its window.
    auto* dialog = qobject_cast<QDialog*>(m_host.data());
    const QWidget* window = dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!window || !dialog->isVisible())
        return;
    const QRect over(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(over.center());
    if (frame.topLeft() != dialog->frameGeometry().topLeft())
        dialog->move(frame.topLeft());
}

bool AppSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        fitDialogBody();
    // The dialog grows or shrinks once its layout has taken the new body in.
    if (m_host && watched == m_host && event->type() == QEvent::Resize)
        centreDialog();
    if (m_host && watched == m_host->parentWidget() && event->type() == QEvent::Resize) {
        m_windowHeight = m_host->parentWidget()->height();
        fitDialogBody();
    }
    return QWidget::eventFilter(watched, event);
}

int AppSheet::preferredHeight(int width) const
{
    const auto heightOf = [width](const QWidget* w) {
        if (!w)
            return 0;
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    const QWidget* holder = m_scroll->widget();
    int contentHeight = holder->layout()->hasHeightForWidth() ? holder->layout()->totalHeightForWidth(width)
                                                              : holder->sizeHint().height();
    const QMargins margins = m_layout->contentsMargins();
    const int parts = margins.top() + heightOf(m_handle) + heightOf(m_title) + contentHeight + heightOf(m_actions)
        + margins.bottom();
    // The panel's own layout may want more for the same parts (the scroll area's frame and hint): given less, it
    // would squeeze the row of actions under its buttons.
    return m_layout->hasHeightForWidth() ? qMax(parts, m_layout->totalHeightForWidth(width)) : parts;
}

void AppSheet::complete(std::optional<QVariant> value)
{
    if (m_outcome)
        m_outcome->complete(std::move(value));
}

void AppSheet::finish(QVariant value)
{
    complete(std::move(value));
    if (m_host) {
        m_host->hide();
        m_host->deleteLater();
    }
}

void AppSheet::setTitle(const QString& title)
{
    m_title->setText(title);
    if (m_presentation == Presentation::dialog && m_host)
        m_host->setWindowTitle(title);
}

void AppSheet::dismiss()
{
    complete(std::nullopt);
    if (m_host) {
        m_host->hide();
        m_host->deleteLater();
    }
}

AppSheet* AppSheet::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<AppSheet*>(const_cast<QWidget*>(w)))
            return sheet;
    }
    return nullptr;
}

QCoro::Task<std::optional<QVariant>> showAppSheet(
    QWidget* context, QString title, SheetContentBuilder content, SheetActionsBuilder actions, SheetOptions options)
{
    auto outcome = std::make_shared<detail::Outcome>();
    AppSheet::open(context, title, content, actions, options, outcome);
    // A named awaiter: a temporary one inside co_return is destroyed twice by some compilers.
    detail::OutcomeAwaiter closed {outcome};
    std::optional<QVariant> value = co_await closed;
    co_return value;
}

} // namespace quillora::widgets

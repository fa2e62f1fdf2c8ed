#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/widgets/outcome.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quillora::widgets {

class AppSheet;

struct SheetOptions {
    bool dismissible = true; // a tap outside, dragging down, Escape and the window's close button leave it
    double maxSize = 0.9; // the largest share of the window height a bottom sheet takes
};

// Builders get the sheet itself, so that the content and the actions can close it with a value.
using SheetContentBuilder = std::function<QWidget*(AppSheet& sheet)>;
using SheetActionsBuilder = std::function<QList<QWidget*>(AppSheet& sheet)>;

// The body of a modal panel: a title, scrolling content and an optional row of actions. Windows narrower
// than 600 show it as a bottom sheet over the window; wider ones as a dialog with the content 460 wide.
class AppSheet : public QWidget {
    Q_OBJECT
public:
    enum class Presentation { dialog, bottomSheet };

    Presentation presentation() const { return m_presentation; }
    bool dismissible() const { return m_options.dismissible; }
    QWidget* content() const { return m_content; }

    // Shows another title (and names the dialog so), as when the interface language changes while it is open.
    void setTitle(const QString& title);

    // Closes the sheet with a value, or with nothing.
    void finish(QVariant value);
    void dismiss();

    // The sheet a widget sits in, or none.
    static AppSheet* of(const QWidget* widget);

    // The height the bottom sheet asks for at a width (it may get less and then scrolls).
    int preferredHeight(int width) const;

    // Opens a sheet; the outcome is filled in when it closes. Use showAppSheet.
    static AppSheet* open(QWidget* context, const QString& title, const SheetContentBuilder& content,
        const SheetActionsBuilder& actions, SheetOptions options, std::shared_ptr<detail::Outcome> outcome);

    ~AppSheet() override;

private:
    AppSheet(Presentation presentation, SheetOptions options, std::shared_ptr<detail::Outcome> outcome);
    void build(
        const QString& title, const SheetContentBuilder& content, const SheetActionsBuilder& actions, int windowHeight);
    void complete(std::optional<QVariant> value);
    // The dialog's body: the content's height, at most what the window leaves beside the title and actions.
    void fitDialogBody();
    void centreDialog();
    int dialogBodyLimit() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Presentation m_presentation;
    SheetOptions m_options;
    std::shared_ptr<detail::Outcome> m_outcome;
    QPointer<QWidget> m_host; // the dialog or the overlay
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_handle = nullptr;
    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_actions = nullptr;
    int m_windowHeight = 0;
};

// Shows an app sheet and completes when it closes: with the value it was closed with, or none when it was
// dismissed.
QCoro::Task<std::optional<QVariant>> showAppSheet(QWidget* context, QString title, SheetContentBuilder content,
    SheetActionsBuilder actions = {}, SheetOptions options = {});

// The same with the value read as T (none when dismissed or when the value is not a T).
template <class T>
QCoro::Task<std::optional<T>> showAppSheet(QWidget* context, QString title, SheetContentBuilder content,
    SheetActionsBuilder actions = {}, SheetOptions options = {})
{
    const std::optional<QVariant> value
        = co_await showAppSheet(context, std::move(title), std::move(content), std::move(actions), options);
    if (!value || !value->canConvert<T>())
        co_return std::nullopt;
    co_return value->value<T>();
}

} // namespace quillora::widgets

#pragma once

#include "core/state/async_value.h"
#include "core/widgets/shown_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quillora::console {

// The frame of every console page: a scrolling column at most 1,160 wide with margins of 16 (narrow) or 24, the
// "Platform" page header with the page's title and icon, and the page's body below it.
class PlatformScroll : public QWidget {
    Q_OBJECT
public:
    PlatformScroll(widgets::ShownText title, QString icon, QWidget* parent = nullptr);

    // The column the page's body goes in, under the header.
    QVBoxLayout* body() const { return m_body; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// One list of a console page as its value arrives: a progress indicator while it loads, "Could not load: " and
// the error when it fails, "Nothing to show yet." when it is empty, else what the page builds of the rows. A
// list that stopped at its row limit says so above the rows.
class AsyncListSection : public QWidget {
    Q_OBJECT
public:
    explicit AsyncListSection(QWidget* parent = nullptr);

    void showLoading();
    void showError(const QString& message);
    void showEmpty();
    // The rows' widget, which the section takes; `capped` adds the limit notice.
    void showBody(QWidget* body, bool capped = false);

    // What it shows now: "loading", "error", "empty" or "rows".
    QString state() const { return m_state; }
    QString message() const;

    // Shows an asynchronous value: `build` makes the body of a non-empty value.
    template <typename T, typename Empty, typename Build>
    void show(const state::AsyncValue<T>& value, Empty isEmpty, Build build)
    {
        if (value.hasValue() && !value.isLoading()) {
            if (isEmpty(value.value()))
                showEmpty();
            else
                showBody(build(value.value()));
        } else if (value.hasError() && !value.isLoading()) {
            showError(value.errorMessage());
        } else {
            showLoading();
        }
    }

private:
    void replace(QWidget* widget, const QString& state);

    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_current;
    QLabel* m_text = nullptr;
    QString m_state;
};

// A verification or review status as stored (not translated), in the colours of its kind.
QWidget* makeStatusChip(const QString& status, QWidget* parent = nullptr);

} // namespace quillora::console

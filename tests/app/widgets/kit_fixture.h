/*
 * Gives the widget tests a themed application, a window already on screen and a way to follow
 * coroutine tasks from plain test functions. A test calls setUpTheme first, builds its widgets in
 * shownWindow, passes a task to start and polls the returned state until done is set.
 */
#pragma once

#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"

#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kit_test {

// Fonts and the light theme, as the application has them.
inline void setUpTheme()
{
    quillora::theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
    quillora::theme::applyTheme(quillora::theme::ThemeMode::light);
}

// A shown top-level window of a size.
inline std::unique_ptr<QWidget> shownWindow(int width, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

// The result of a task, once it has completed.
template <class T> struct Awaited {
    bool done = false;
    std::optional<T> value;
};

// The task and the state go in as parameters, which live in the coroutine's frame; captures would
// die with the temporary lambda at the end of the statement.
template <class T> std::shared_ptr<Awaited<T>> start(QCoro::Task<T> task)
{
    auto state = std::make_shared<Awaited<T>>();
    [](QCoro::Task<T> running, std::shared_ptr<Awaited<T>> into) -> QCoro::Task<> {
        into->value = co_await std::move(running);
        into->done = true;
    }(std::move(task), state);
    return state;
}

// There is no std::optional<void>, so a task without a result reports true as its value.
inline std::shared_ptr<Awaited<bool>> start(QCoro::Task<> task)
{
    auto state = std::make_shared<Awaited<bool>>();
    [](QCoro::Task<> running, std::shared_ptr<Awaited<bool>> into) -> QCoro::Task<> {
        co_await std::move(running);
        into->value = true;
        into->done = true;
    }(std::move(task), state);
    return state;
}

} // namespace kit_test

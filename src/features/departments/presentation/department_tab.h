#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace quillora::departments {

// The frame of a department tab without its rows: a scrolling column, centred and at most 1160 wide.
class DepartmentTabFrame : public QScrollArea {
public:
    explicit DepartmentTabFrame(QWidget* parent = nullptr);
    virtual void render() = 0;

protected:
    // Replaces the tab's contents with a centred text (loading failed, or nothing to list).
    void showText(const QString& text, const QString& name);
    void showLoading();
    // A fresh column for the rows.
    QVBoxLayout* startRows();

private:
    void replace(QWidget* body);

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

// A tab listing one live list as cards: a spinner while loading, the error's text, the empty text, or one card
// per row made by `card`.
template <class T> class DepartmentTab : public DepartmentTabFrame {
public:
    using CardMaker = std::function<QWidget*(const T&, QWidget*)>;

    DepartmentTab(const state::Provider<state::AsyncValue<QList<T>>>& provider, QString emptyText, CardMaker card,
        QWidget* parent = nullptr)
        : DepartmentTabFrame(parent)
        , m_emptyText(std::move(emptyText))
        , m_card(std::move(card))
    {
        state::watch(this, provider, [this](const state::AsyncValue<QList<T>>& rows) {
            m_rows = rows;
            render();
        });
    }

    void render() override
    {
        if (m_rows.hasError())
            return showText(m_rows.errorMessage(), QStringLiteral("departmentTabError"));
        const QList<T>* rows = m_rows.valueOrNull();
        if (!rows)
            return showLoading();
        if (rows->isEmpty())
            return showText(m_emptyText, QStringLiteral("departmentTabEmpty"));
        QVBoxLayout* column = startRows();
        for (const T& row : *rows)
            column->addWidget(m_card(row, column->parentWidget()));
        column->addStretch(1);
    }

private:
    QString m_emptyText;
    CardMaker m_card;
    state::AsyncValue<QList<T>> m_rows;
};

} // namespace quillora::departments

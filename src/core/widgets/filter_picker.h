/*
 * Joins the pill's look to a drop-down menu: a tap emits tapped, choose() opens the menu, and the
 * result goes to m_onChanged. The choice is not stored here, so the pill keeps its old label until
 * the owner calls setSelected, which runs refresh(). The placeholder decides which of two menus
 * choose() builds, since with one the menu must also be able to answer "none".
 */
#pragma once

#include "core/async/run.h"
#include "core/widgets/filter_pill.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/pickers.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quillora::widgets {

// A filter pill that chooses from a drop-down menu. It shows the label of the selected option, the
// placeholder while nothing is selected, or "-" when the selection matches no option. With a placeholder the
// menu starts with the placeholder entry, which reports none; without one and without options it is inert.
template <class T> class FilterPicker : public FilterPill {
public:
    FilterPicker(std::optional<QString> placeholder, QString label, QList<PickerOption<T>> options,
        std::function<void(const std::optional<T>&)> onChanged, std::optional<T> selected = std::nullopt,
        QString icon = {}, QWidget* parent = nullptr)
        : FilterPill(label, icon, parent)
        , m_placeholder(std::move(placeholder))
        , m_options(std::move(options))
        , m_onChanged(std::move(onChanged))
        , m_selected(std::move(selected))
    {
        QObject::connect(this, &FilterPill::tapped, this, [this] { choose(); });
        refresh();
    }

    void setSelected(std::optional<T> selected)
    {
        m_selected = std::move(selected);
        refresh();
    }

private:
    void refresh()
    {
        // The dash stays when the selection matches no option, and also when there is neither a
        // selection nor a placeholder. With options 1 and 2, a selected 2 shows its label and
        // tints the pill, while a selected 3 shows the dash untinted.
        QString shown = QStringLiteral("-");
        bool found = false;
        if (m_selected) {
            for (const PickerOption<T>& option : m_options) {
                if (option.value == *m_selected) {
                    shown = option.label;
                    found = true;
                    break;
                }
            }
        } else if (m_placeholder) {
            shown = *m_placeholder;
        }
        setShown(shown, found);
        // A placeholder alone is enough for a tap, because the menu then has at least the
        // placeholder's entry.
        setTappable(!m_options.isEmpty() || m_placeholder);
    }

    void choose()
    {
        // The members are read through this before the menu is awaited. The pill may be gone
        // afterwards, so self is tested before m_onChanged is touched.
        async::run(
            [self = QPointer<FilterPill>(this), this]() -> QCoro::Task<> {
                // Without a placeholder the menu holds plain values: an empty result means it was
                // closed without a choice, and nothing is reported.
                if (!m_placeholder) {
                    QCoro::Task<std::optional<T>> picking = pickFromDropdown<T>(this, m_options, m_selected);
                    const std::optional<T> chosen = co_await std::move(picking);
                    if (self && chosen && m_onChanged)
                        m_onChanged(*chosen);
                    co_return;
                }
                // Two kinds of "none" must stay apart here: an empty result is a closed menu and
                // reports nothing, while NoChoice is the placeholder's entry and is reported as
                // nullopt.
                QList<PickerOption<detail::Nullable<T>>> entries {{detail::NoChoice {}, *m_placeholder, {}, {}}};
                for (const PickerOption<T>& option : m_options)
                    entries.append({option.value, option.label, option.subtitle, option.icon});
                // The index names the alternative holding T outright, so the variant does not have
                // to select one by conversion from the value.
                const detail::Nullable<T> current = m_selected
                    ? detail::Nullable<T>(std::in_place_index<1>, *m_selected)
                    : detail::Nullable<T>(detail::NoChoice {});
                auto picking = pickFromDropdown<detail::Nullable<T>>(this, entries, current);
                const auto chosen = co_await std::move(picking);
                if (!self || !chosen || !m_onChanged)
                    co_return;
                if (const T* picked = std::get_if<T>(&*chosen))
                    m_onChanged(*picked);
                else
                    m_onChanged(std::nullopt);
            },
            QStringLiteral("filter picker"));
    }

    std::optional<QString> m_placeholder;
    QList<PickerOption<T>> m_options;
    std::function<void(const std::optional<T>&)> m_onChanged;
    std::optional<T> m_selected;
};

} // namespace quillora::widgets

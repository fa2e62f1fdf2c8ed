#pragma once

#include "core/async/run.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/pickers.h"

#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <variant>

namespace quillora::widgets {

// A form field that chooses one value with pickOne (titled with the field's label). It shows the label of
// the first option carrying its value, or itself empty when none does. A choice becomes the field's value
// and is then passed to the change callback; a dismissed chooser changes nothing. The validator runs only
// when the enclosing form validates.
template <class T> class PickerField : public PickerFieldBox {
public:
    struct Options {
        bool enabled = true;
        ShownText hint;
        QString prefixIcon;
        std::function<QString(const std::optional<T>&)> validator; // an error text, or empty
    };

    PickerField(ShownText label, std::function<void(const T&)> onChanged, QList<PickerOption<T>> options,
        std::optional<T> initial, Options fieldOptions = {}, QWidget* parent = nullptr)
        : PickerFieldBox(std::move(label), fieldOptions.hint, fieldOptions.prefixIcon, parent)
        , m_onChanged(std::move(onChanged))
        , m_options(std::move(options))
        , m_initial(initial)
        , m_value(std::move(initial))
        , m_validator(std::move(fieldOptions.validator))
    {
        setEnabled(fieldOptions.enabled);
        QObject::connect(this, &PickerFieldBox::tapped, this, [this] { choose(); });
        refresh();
    }

    std::optional<T> value() const { return m_value; }
    const QList<PickerOption<T>>& options() const { return m_options; }

    void setOptions(QList<PickerOption<T>> options)
    {
        m_options = std::move(options);
        refresh();
    }

    // The screen hands a new initial value: taken over, without the change callback, when it differs from
    // the one given before and from the field's value.
    void setInitialValue(std::optional<T> initial)
    {
        if (initial == m_initial)
            return;
        m_initial = initial;
        if (initial != m_value) {
            m_value = std::move(initial);
            refresh();
        }
    }

    bool validate() override
    {
        const QString error = m_validator ? m_validator(m_value) : QString();
        setErrorText(error);
        return error.isEmpty();
    }

private:
    void refresh()
    {
        QString shown;
        if (m_value) {
            for (const PickerOption<T>& option : m_options) {
                if (option.value == *m_value) {
                    shown = option.label;
                    break;
                }
            }
        }
        setShownText(shown);
    }

    void choose()
    {
        if (!isEnabled())
            return;
        async::run(
            [self = QPointer<PickerFieldBox>(this), this]() -> QCoro::Task<> {
                QCoro::Task<std::optional<T>> picking = pickOne<T>(this, m_options, label(), m_value);
                const std::optional<T> chosen = co_await std::move(picking);
                if (!self || !chosen)
                    co_return;
                m_value = *chosen;
                refresh();
                if (m_onChanged)
                    m_onChanged(*chosen);
            },
            QStringLiteral("picker field"));
    }

    std::function<void(const T&)> m_onChanged;
    QList<PickerOption<T>> m_options;
    std::optional<T> m_initial;
    std::optional<T> m_value;
    std::function<QString(const std::optional<T>&)> m_validator;
};

namespace detail {
// The entry that stands for no value while a nullable chooser is open; never handed to a caller.
struct NoChoice {
    bool operator==(const NoChoice&) const = default;
};
template <class T> using Nullable = std::variant<NoChoice, T>;
} // namespace detail

// A choice field that may hold no value: its first entry, labelled with the none label, stands for none.
template <class T> class NullablePickerField : public QWidget {
public:
    NullablePickerField(ShownText label, const QList<PickerOption<T>>& options, QString noneLabel,
        std::optional<T> value, std::function<void(const std::optional<T>&)> onChanged, QString icon = {},
        bool enabled = true, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        QList<PickerOption<detail::Nullable<T>>> entries {{detail::NoChoice {}, std::move(noneLabel), {}, {}}};
        for (const PickerOption<T>& option : options)
            entries.append({option.value, option.label, option.subtitle, option.icon});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_field = new PickerField<detail::Nullable<T>>(
            std::move(label),
            [onChanged = std::move(onChanged)](const detail::Nullable<T>& chosen) {
                if (!onChanged)
                    return;
                if (const T* picked = std::get_if<T>(&chosen))
                    onChanged(*picked);
                else
                    onChanged(std::nullopt);
            },
            std::move(entries), toEntry(value),
            typename PickerField<detail::Nullable<T>>::Options {enabled, {}, std::move(icon), {}}, this);
        layout->addWidget(m_field);
    }

    PickerFieldBox* field() const { return m_field; }
    QString shownText() const { return m_field->shownText(); }
    std::optional<T> value() const
    {
        const auto entry = m_field->value();
        if (!entry)
            return std::nullopt;
        if (const T* picked = std::get_if<T>(&*entry))
            return *picked;
        return std::nullopt;
    }
    // The value the screen now holds.
    void setValue(const std::optional<T>& value) { m_field->setInitialValue(toEntry(value)); }

private:
    static detail::Nullable<T> toEntry(const std::optional<T>& value)
    {
        if (value)
            return detail::Nullable<T>(std::in_place_index<1>, *value);
        return detail::NoChoice {};
    }

    PickerField<detail::Nullable<T>>* m_field;
};

} // namespace quillora::widgets

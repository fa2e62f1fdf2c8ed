/*
 * Shows a selection of values as removable chips and lets the user add more through a picker.
 * Removing a chip and confirming the picker both end in onChanged with a complete new list,
 * leaving the stored selection alone. The owner answers with setSelected, which stores the list
 * and rebuilds the chips. Until then the field keeps showing the old selection.
 */
#pragma once

#include "core/async/run.h"
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/pickers.h"
#include "core/widgets/wrap_layout.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace quillora::widgets {

namespace detail {
// The text of a chosen value that no option carries.
inline QString rawValueText(const QString& value)
{
    return value;
}
// Strings take the overload above. Other types go through QVariant, so a type without a string
// conversion yields an empty text.
template <class T> QString rawValueText(const T& value)
{
    return QVariant::fromValue(value).toString();
}
} // namespace detail

// Several values as chips: one per selected value (with a remove mark while enabled), the empty text when
// nothing is selected, and an "Add" chip that opens pickMany. The caller owns the selection and hands the
// field the new one after every change.
template <class T> class MultiSelectField : public QWidget {
public:
    struct Fields {
        QString label;
        QList<PickerOption<T>> options;
        QList<T> selected;
        // Receives the whole new selection, not the difference. It is a callback because moc does
        // not support signals in class templates. It may be left empty; changes then go nowhere.
        std::function<void(const QList<T>&)> onChanged;
        QString helpText;
        QString emptyText;
        bool enabled = true;
    };

    explicit MultiSelectField(Fields fields, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fields(std::move(fields))
    {
        setObjectName(QStringLiteral("multiSelectField"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new RequiredLabel(m_fields.label, false, this));
        if (!m_fields.helpText.isEmpty()) {
            column->addSpacing(4);
            auto* help = makeLabel(m_fields.helpText, theme::TextStyle::bodySmall, this);
            setTone(help, Tone::muted);
            help->setWordWrap(true);
            column->addWidget(help);
        }
        column->addSpacing(8);
        m_chips = new QWidget(this);
        m_chips->setObjectName(QStringLiteral("multiSelectChips"));
        new WrapLayout(m_chips, 8, 8);
        column->addWidget(m_chips);
        rebuild();
    }

    // Does not call onChanged, so the owner can call it from inside that callback without starting
    // a loop.
    void setSelected(QList<T> selected)
    {
        m_fields.selected = std::move(selected);
        rebuild();
    }
    const QList<T>& selected() const { return m_fields.selected; }

private:
    QString labelOf(const T& value) const
    {
        QString label;
        bool found = false;
        for (const PickerOption<T>& option : m_fields.options) {
            if (option.value == value) {
                label = option.label; // the last option of that value names it
                found = true;
            }
        }
        return found ? label : detail::rawValueText(value);
    }

    void rebuild()
    {
        QLayout* layout = m_chips->layout();
        // Later: a chip's own remove mark may be what asked for the new selection.
        while (QLayoutItem* item = layout->takeAt(0)) {
            // Hidden at once, because the old chips remain children until the event loop deletes
            // them and would otherwise still be drawn. Every item here must hold a widget, as the
            // pointer is used unchecked.
            item->widget()->hide();
            item->widget()->deleteLater();
            // takeAt hands over the layout item, which is separate from its widget and has to be
            // deleted too.
            delete item;
        }
        for (const T& value : m_fields.selected) {
            Chip::Fields chip {labelOf(value), {}, {}, {}};
            if (m_fields.enabled) {
                // The value is captured by copy, since the list the loop refers to is replaced by
                // setSelected. The rest is computed at click time from the current selection.
                // Duplicates go together: removing a from [a, b, a] leaves [b].
                chip.onDelete = [this, value] {
                    QList<T> rest = m_fields.selected;
                    rest.removeAll(value);
                    if (m_fields.onChanged)
                        m_fields.onChanged(rest);
                };
            }
            auto* shown = new Chip(std::move(chip), m_chips);
            shown->setObjectName(QStringLiteral("multiSelectChip"));
            layout->addWidget(shown);
            // A widget created under an already visible parent starts hidden, so each rebuilt one
            // is shown explicitly.
            shown->show();
        }
        if (m_fields.selected.isEmpty() && !m_fields.emptyText.isEmpty()) {
            auto* empty = makeLabel(m_fields.emptyText, theme::TextStyle::bodySmall, m_chips);
            empty->setObjectName(QStringLiteral("multiSelectEmpty"));
            setTone(empty, Tone::muted);
            layout->addWidget(empty);
            empty->show();
        }
        // Rebuilt with the others and added last, so it always follows the values. While the field
        // is disabled it stays in place but cannot be used.
        auto* add = new Chip({uiTexts().pickerAddMore(), QStringLiteral("add"), [this] { choose(); }, {}}, m_chips);
        add->setObjectName(QStringLiteral("multiSelectAdd"));
        add->setEnabled(m_fields.enabled);
        layout->addWidget(add);
        add->show();
    }

    void choose()
    {
        async::run(
            [self = QPointer<QWidget>(this), this]() -> QCoro::Task<> {
                auto picking = pickMany<T>(this, m_fields.options, m_fields.selected, m_fields.label);
                const auto chosen = co_await std::move(picking);
                // The field may be gone after the wait, so self is tested before anything reached
                // through this. Without an answer the selection stays as it is.
                if (self && chosen && m_fields.onChanged)
                    m_fields.onChanged(*chosen);
            },
            QStringLiteral("multi-select field"));
    }

    Fields m_fields;
    // Holds only what rebuild() creates, so emptying its layout leaves the label and help text
    // untouched.
    QWidget* m_chips;
};

} // namespace quillora::widgets

/*
 * Turns the filters and their chosen options into chips, which rebuild() makes anew whenever the
 * owner hands over choices or the language changes. A tap on a filter's chip leads to pick(), and
 * the add chip leads through add(), which settles the filter first, to the same pick(). The picked
 * option goes to m_onChange and m_chosen stays untouched, so the chips show the old choice until
 * the owner calls setChoices.
 */
#include "core/widgets/filter_bar.h"

#include "core/async/run.h"
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/pickers.h"
#include "core/widgets/wrap_layout.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

FilterBar::FilterBar(ChangeHandler onChange, QMargins inset, QWidget* parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
{
    setObjectName(u"filterBar"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset);
    m_chips = new QWidget(this);
    auto* wrap = new WrapLayout(m_chips, 8, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);
    // Its chips say "Add filter" and "<filter>: <choice>" in each new language; the owner gives its choices anew.
    followLanguage(this, [this] { rebuild(); });
}

void FilterBar::setShown(QList<utils::ListFilter<int>> filters, QList<int> chosen)
{
    m_filters = std::move(filters);
    m_chosen = std::move(chosen);
    rebuild();
}

// The filter must be a valid index into m_filters, but m_chosen may be shorter: a missing entry
// reads as 0. With three options a stored 2 stays 2, while 3 or -1 gives 0.
int FilterBar::chosenOf(int filter) const
{
    // A choice beyond the filter's options counts as none.
    const int chosen = m_chosen.value(filter, 0);
    return chosen > 0 && chosen < m_filters[filter].options.size() ? chosen : 0;
}

void FilterBar::rebuild()
{
    QLayout* layout = m_chips->layout();
    // Later: a chip's own tap may be what asked for the new choices.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The old chip lives on until the event loop deletes it, so it is hidden now to keep it
        // from showing beside its successors.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    setVisible(!m_filters.isEmpty());
    bool anyUnset = false;
    for (int f = 0; f < m_filters.size(); ++f) {
        const int chosen = chosenOf(f);
        if (chosen == 0) {
            anyUnset = true;
            continue;
        }
        // The chip's tap opens the option picker, while its delete mark reports option 0 at once
        // without one.
        auto* chip = new Chip({uiTexts().labelledText(m_filters[f].label, m_filters[f].options[chosen].label), {},
                                  [this, f] { pick(f); }, [this, f] { m_onChange(f, 0); }},
            m_chips);
        chip->setObjectName(u"filterChip"_s);
        chip->setProperty("filter", f);
        layout->addWidget(chip);
        chip->show();
    }
    if (anyUnset) {
        auto* chip = new Chip({uiTexts().tableAddFilter(), u"filter_list"_s, [this] { add(); }, {}}, m_chips);
        chip->setObjectName(u"filterAdd"_s);
        layout->addWidget(chip);
        chip->show();
    }
}

void FilterBar::add()
{
    QList<PickerOption<int>> candidates;
    for (int f = 0; f < m_filters.size(); ++f) {
        if (chosenOf(f) == 0)
            candidates.append({f, m_filters[f].label, {}, {}});
    }
    if (candidates.isEmpty())
        return;
    // With a single filter left there is nothing to choose between, so its options open directly.
    if (candidates.size() == 1) {
        pick(candidates.first().value);
        return;
    }
    async::run(
        [self = QPointer(this), candidates]() -> QCoro::Task<> {
            auto picking = pickOne<int>(self, candidates, uiTexts().tableAddFilter());
            const std::optional<int> filter = co_await std::move(picking);
            // The bar may be destroyed while the picker is open; the QPointer is then null and the
            // choice is dropped.
            if (self && filter)
                self->pick(*filter);
        },
        u"filter bar"_s);
}

void FilterBar::pick(int filter)
{
    QList<PickerOption<int>> options;
    const QStringList labels = m_filters[filter].optionLabels();
    // An option's value is its position in the list, the same index the handler receives. Picking
    // entry 0 therefore reports what the delete mark reports.
    for (int o = 0; o < labels.size(); ++o)
        options.append({o, labels[o], {}, {}});
    // The title and the current option are copied in before the picker opens, so after the wait
    // the coroutine needs the bar just for its handler, behind the check of self.
    async::run(
        [self = QPointer(this), filter, options, title = m_filters[filter].label,
            current = chosenOf(filter)]() -> QCoro::Task<> {
            auto picking = pickOne<int>(self, options, title, current);
            const std::optional<int> option = co_await std::move(picking);
            if (self && option)
                self->m_onChange(filter, *option);
        },
        u"filter bar"_s);
}

} // namespace quillora::widgets

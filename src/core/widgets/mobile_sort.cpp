/*
 * Runs the sort line of a narrow list and supplies the wording and arrow it shares with other
 * tables. A click on either button works out a new choice and passes it to the change handler
 * without storing it. The bar shows that choice only once its owner calls setCurrent, which stores
 * it and refreshes both buttons.
 */
#include "core/widgets/mobile_sort.h"

#include "core/async/run.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/pickers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

QString sortByText(const QString& currentLabel)
{
    return currentLabel.isEmpty() ? uiTexts().tableSortBy() : uiTexts().tableSortedBy(currentLabel);
}

void setSortDirectionButton(QToolButton* button, bool ascending)
{
    button->setIcon(theme::Icon::icon(ascending ? u"arrow_upward"_s : u"arrow_downward"_s));
    button->setIconSize({18, 18});
    button->setToolTip(ascending ? uiTexts().tableSortAscending() : uiTexts().tableSortDescending());
}

MobileSortBar::MobileSortBar(QStringList optionLabels, std::optional<MobileSort> current, ChangeHandler onChange,
    QMargins inset, QWidget* parent)
    : QWidget(parent)
    , m_labels(std::move(optionLabels))
    , m_onChange(std::move(onChange))
{
    setObjectName(u"mobileSortBar"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset);
    row->setSpacing(4);
    m_button = makeButton(QString(), ButtonVariant::text, this);
    m_button->setObjectName(u"sortButton"_s);
    m_button->setIcon(theme::Icon::icon(u"swap_vert"_s, theme::ColorRole::primary));
    m_button->setIconSize({18, 18});
    m_button->setStyleSheet(u"text-align: left;"_s);
    // The ignored width keeps a long option label from widening the list; the stretch below gives
    // the button whatever the direction button leaves.
    m_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_button, &QPushButton::clicked, this, &MobileSortBar::choose);
    row->addWidget(m_button, 1);
    m_direction = new QToolButton(this);
    m_direction->setObjectName(u"sortDirection"_s);
    connect(m_direction, &QToolButton::clicked, this, [this] {
        if (m_current)
            m_onChange(m_current->flipped());
    });
    row->addWidget(m_direction);
    // Comes last because refreshing touches both buttons.
    setCurrent(current);
}

void MobileSortBar::setCurrent(std::optional<MobileSort> current)
{
    m_current = current;
    refresh();
}

void MobileSortBar::refresh()
{
    setVisible(!m_labels.isEmpty());
    // An index that names no option counts as no ordering: with three labels, index 3 shows the
    // plain "sort by" text and hides the direction button.
    const bool known = m_current && m_current->index >= 0 && m_current->index < m_labels.size();
    m_button->setText(sortByText(known ? m_labels[m_current->index] : QString()));
    m_direction->setVisible(known);
    if (known)
        setSortDirectionButton(m_direction, m_current->ascending);
}

void MobileSortBar::choose()
{
    // Here -1 stands for the default order; real options use their index from 0, so the two cannot
    // collide.
    QList<PickerOption<int>> options {{-1, uiTexts().tableSortDefault(), {}, {}}};
    for (int i = 0; i < m_labels.size(); ++i)
        options.append({i, m_labels[i], {}, {}});
    const bool known = m_current && m_current->index >= 0 && m_current->index < m_labels.size();
    const int current = known ? m_current->index : -1;
    // The bar may be destroyed while the picker is open, hence the guarded pointer, checked again
    // after the wait.
    async::run(
        [self = QPointer(this), options, current]() -> QCoro::Task<> {
            auto picking = pickOne<int>(self, options, uiTexts().tableSortBy(), current);
            const std::optional<int> chosen = co_await std::move(picking);
            // No value means nothing was chosen, which differs from choosing the default order:
            // that one is reported as nullopt.
            if (!self || !chosen)
                co_return;
            if (*chosen < 0)
                self->m_onChange(std::nullopt);
            else
                self->m_onChange(MobileSort {*chosen, true});
        },
        u"sort bar"_s);
}

} // namespace quillora::widgets

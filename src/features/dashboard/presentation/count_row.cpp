/*
 * Shows the count tiles and the grid of shortcuts, and opens a section when its tile is clicked.
 * CountRow makes its tiles once, in its constructor, and from then on only their numbers change.
 * Two watched providers, the school's counts and the user's own, each store their latest answer
 * and call refresh, which works out the values again from both and writes them into the tiles by
 * position. The grid is built once from the allowed sections and watches nothing.
 */
#include "features/dashboard/presentation/count_row.h"

#include "core/state/watch.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/wrap_layout.h"
#include "features/dashboard/presentation/dashboard_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

namespace {

QFrame* iconSquare(const QString& icon, QWidget* parent)
{
    auto* square = new QFrame(parent);
    square->setObjectName(u"dashTileIcon"_s);
    square->setFixedSize(44, 44);
    auto* layout = new QHBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new widgets::IconView(icon, 24, theme::ColorRole::onSecondaryContainer, square), 0, Qt::AlignCenter);
    return square;
}

widgets::OneLineLabel* oneLine(
    const QString& text, theme::TextStyle style, widgets::OneLineLabel::Overflow overflow, QWidget* parent)
{
    auto* label = new widgets::OneLineLabel(overflow, parent);
    theme::setTextStyle(label, style);
    label->setText(text);
    return label;
}

// A tappable card of a section in the grid.
class GridTile : public QFrame {
public:
    GridTile(home::AppSection section, Navigate navigate, QWidget* parent)
        : QFrame(parent)
        , m_section(section)
        , m_navigate(std::move(navigate))
    {
        setObjectName(u"manageTile"_s);
        setProperty("card", true);
        setProperty("section", home::identifier(section));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(240, 56);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 10, 8);
        row->setSpacing(10);
        row->addWidget(new widgets::IconView(home::sectionIcon(section), 22, theme::ColorRole::primary, this));
        row->addWidget(oneLine(home::localizedLabel(section, widgets::uiTexts()), theme::TextStyle::bodyMedium,
                           widgets::OneLineLabel::Overflow::elide, this),
            1);
        row->addWidget(new widgets::IconView(u"chevron_right"_s, 20, theme::ColorRole::onSurfaceVariant, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position is checked: pressing here and letting go outside opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_navigate(m_section);
        QFrame::mouseReleaseEvent(event);
    }

private:
    home::AppSection m_section;
    Navigate m_navigate;
};

} // namespace

StatTile::StatTile(home::AppSection section, Navigate navigate, QWidget* parent)
    : QFrame(parent)
    , m_section(section)
    , m_navigate(std::move(navigate))
{
    setObjectName(u"statTile"_s);
    setProperty("card", true);
    setProperty("section", home::identifier(section));
    setCursor(Qt::PointingHandCursor);
    // The width can vary between 150 and 300 pixels, and the height is capped at 84.
    setMaximumSize(300, 84);
    setMinimumWidth(150);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(iconSquare(home::sectionIcon(section), this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Stands at 0 until the first setValue, so a tile looks the same before any reading as with a
    // true count of zero; CountRow::settled tells the two apart.
    m_value = widgets::makeLabel(u"0"_s, theme::TextStyle::headlineSmall, this);
    m_value->setObjectName(u"statTileValue"_s);
    widgets::setBold(m_value);
    column->addWidget(m_value);
    auto* label = oneLine(home::localizedLabel(section, widgets::uiTexts()), theme::TextStyle::bodySmall,
        widgets::OneLineLabel::Overflow::shrink, this);
    label->setObjectName(u"statTileLabel"_s);
    widgets::setTone(label, widgets::Tone::muted);
    column->addWidget(label);
    row->addLayout(column, 1);
}

void StatTile::setValue(int value)
{
    m_value->setText(QString::number(value));
}

QString StatTile::valueText() const
{
    return m_value->text();
}

void StatTile::mouseReleaseEvent(QMouseEvent* event)
{
    // With an empty callback the tile still shows its count, but a click does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_navigate)
        m_navigate(m_section);
    QFrame::mouseReleaseEvent(event);
}

CountRow::CountRow(const QString& schoolId, QSet<home::AppSection> allowed, Navigate navigate, QWidget* parent)
    : QWidget(parent)
    , m_allowed(std::move(allowed))
{
    setObjectName(u"dashboardCountRow"_s);
    auto* grid = new widgets::WrapLayout(this, 16, 16);
    grid->setContentsMargins(0, 0, 0, 0);
    // Called without any counts, just to learn which tiles the allowed sections call for. The
    // tiles are made before the watches below start, so that refresh finds them whenever an answer
    // comes.
    for (const CountTile& tile : countTiles(m_allowed, {}, std::nullopt)) {
        auto* shown = new StatTile(tile.section, navigate, this);
        grid->addWidget(shown);
        m_tiles.append(shown);
    }
    // A row without tiles is hidden, but its watches still run, so countsShown is emitted for it
    // too.
    setVisible(!m_tiles.isEmpty());
    state::watch(this, schoolCountsProvider(schoolId), [this](const state::AsyncValue<SchoolCounts>& counts) {
        // A reading that failed has no value and is not loading: it leaves an empty map, yet
        // counts as known, so an error does not keep the row from settling.
        m_school = counts.hasValue() ? counts.value() : SchoolCounts();
        m_schoolKnown = !counts.isLoading();
        refresh();
    });
    state::watch(this, ownCountsProvider(schoolId), [this](const state::AsyncValue<std::optional<OwnCounts>>& counts) {
        // Without a value there are no own counts, and countTiles falls back to the school's.
        m_own = counts.hasValue() ? counts.value() : std::nullopt;
        m_ownKnown = !counts.isLoading();
        refresh();
    });
}

void CountRow::refresh()
{
    const QList<CountTile> values = countTiles(m_allowed, m_school, m_own);
    // Values and tiles are paired by index. This relies on countTiles giving the same sections in
    // the same order for the same m_allowed, whatever the counts are; a section left out because
    // of its count would shift the numbers onto the wrong tiles.
    for (qsizetype i = 0; i < values.size() && i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(values[i].value);
    // Once both readings are known, each further refresh emits the signal again, so a listener
    // must expect it more than once.
    if (settled())
        Q_EMIT countsShown();
}

QWidget* makeManageGrid(const QSet<home::AppSection>& allowed, const Navigate& navigate, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    grid->setObjectName(u"manageGrid"_s);
    auto* layout = new widgets::WrapLayout(grid, 16, 16);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each tile keeps its own copy of the callback and is a child of the grid, which is returned
    // even when no section is allowed.
    for (const home::AppSection section : manageGridSections(allowed))
        layout->addWidget(new GridTile(section, navigate, grid));
    return grid;
}

} // namespace quillora::dashboard

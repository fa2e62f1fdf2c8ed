/*
 * Lays out label-and-value rows in a grid and builds the cells again when the space crosses a
 * width limit. The constructor and each resize go through arrange(), which compares two widths,
 * its own for the number of columns and the window's for where the label stands, and returns early
 * when neither result has changed. Otherwise it deletes the cells and makes new ones from m_rows,
 * which stays as the constructor received it.
 */
#include "features/school/presentation/paired_rows.h"

#include "core/widgets/kit.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

constexpr int twoPerLineFrom = 560;
constexpr int narrowWindowBelow = 600;
constexpr int labelColumnLeast = 150;
constexpr int labelColumnMost = 230;

} // namespace

PairedRows::PairedRows(QList<ProfileRow> rows, QWidget* parent)
    : QWidget(parent)
    , m_rows(std::move(rows))
{
    setObjectName(u"pairedRows"_s);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(32);
    m_grid->setVerticalSpacing(10);
    arrange();
}

// A widest label of 179 gives 180 with the added pixel; one of 90 is raised to 150, and one of 300
// is held at 230.
int PairedRows::labelColumnWidth(const QFontMetrics& metrics) const
{
    int widest = 0;
    for (const ProfileRow& row : m_rows)
        widest = qMax(widest, metrics.horizontalAdvance(row.label) + 1);
    return qBound(labelColumnLeast, widest, labelColumnMost);
}

void PairedRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PairedRows::arrange()
{
    const int columns = width() >= twoPerLineFrom ? 2 : 1;
    const bool narrowWindow = window()->width() < narrowWindowBelow;
    // m_columns starts at 0, so the first call gets past this test.
    if (columns == m_columns && narrowWindow == m_narrowWindow && !m_cells.isEmpty())
        return;
    m_columns = columns;
    m_narrowWindow = narrowWindow;
    // Deleting a widget also takes it out of its layout, so the grid is empty before the new cells
    // go in.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        auto* cell = new QWidget(this);
        cell->setObjectName(u"profileRow"_s);
        QBoxLayout* line = narrowWindow ? static_cast<QBoxLayout*>(new QVBoxLayout(cell))
                                        : static_cast<QBoxLayout*>(new QHBoxLayout(cell));
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(narrowWindow ? 2 : 8);
        QLabel* label = widgets::makeLabel(
            m_rows[i].label, narrowWindow ? theme::TextStyle::bodySmall : theme::TextStyle::bodyMedium, cell);
        label->setObjectName(u"profileRowLabel"_s);
        widgets::setTone(label, widgets::Tone::muted);
        if (!narrowWindow) {
            // One column as wide as the longest label of this language needs, within bounds; a label longer
            // still wraps rather than being cut.
            label->setFixedWidth(labelColumnWidth(label->fontMetrics()));
            label->setWordWrap(true);
        }
        QLabel* value = widgets::makeLabel(m_rows[i].value, theme::TextStyle::bodyMedium, cell);
        value->setObjectName(u"profileRowValue"_s);
        value->setWordWrap(true);
        value->setStyleSheet(u"font-weight: 600;"_s);
        line->addWidget(label);
        line->addWidget(value, 1);
        // With two columns, index 3 lands in row 1, column 1; with one column, in row 3, column 0.
        m_grid->addWidget(cell, int(i / columns), int(i % columns));
        m_cells.append(cell);
    }
    // An unused second column must fall back to stretch 0, or it would keep its share of the
    // width.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

} // namespace quillora::school

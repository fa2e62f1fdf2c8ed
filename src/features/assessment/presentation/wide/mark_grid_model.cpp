/*
 * Feeds the table view with the pupil rows of the mark sheet. The model keeps only the shown
 * positions, the pupil and column ids and the latest figures; texts, errors and computed marks are
 * asked of the sheet on each data call. A change of the sheet reaches the view through refresh,
 * which compares the kept ids with the sheet's and either resets the model or announces changed
 * values. Rows lead to pupils through the visible list, whose entries are positions in the sheet's
 * students.
 */
#include "features/assessment/presentation/wide/mark_grid_model.h"

#include "features/assessment/presentation/mark_sheet_state.h"

using namespace Qt::StringLiterals;

namespace quillora::assessment {

MarkGridModel::MarkGridModel(const MarkSheetState& sheet, QObject* parent)
    : QAbstractTableModel(parent)
    , m_sheet(sheet)
{
}

void MarkGridModel::refresh(const QList<int>& visible, const SheetFigures& figures)
{
    QStringList studentIds;
    for (const MarkStudent& student : m_sheet.students())
        studentIds.append(student.id);
    QStringList columnIds;
    for (const MarkColumn& column : m_sheet.columns())
        columnIds.append(column.id);
    // The figures are taken over before the comparison, so both paths below show the new averages
    // and ranks.
    m_figures = figures;
    // Only ids and shown positions count as a change of shape: a renamed pupil or a new column
    // maximum takes the lighter path below. A reset makes the view drop its open editor, so it
    // must not happen for a mere change of value.
    if (visible != m_visible || studentIds != m_studentIds || columnIds != m_columnIds) {
        beginResetModel();
        m_visible = visible;
        m_studentIds = studentIds;
        m_columnIds = columnIds;
        endResetModel();
        return;
    }
    // Without rows there is no bottom right cell, and the range would end in an invalid index.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int MarkGridModel::columnOf(const QString& columnId) const
{
    const qsizetype at = m_columnIds.indexOf(columnId);
    // Model column 0 is the name, so the first sheet column is model column 1.
    return at < 0 ? -1 : int(at) + 1;
}

QModelIndex MarkGridModel::indexOfKey(const QString& key) const
{
    const int column = columnOf(columnOfKey(key));
    const qsizetype student = m_studentIds.indexOf(studentOfKey(key));
    const qsizetype row = m_visible.indexOf(int(student));
    // A pupil hidden by the search has a position but no row, and gets an invalid index like an
    // unknown key.
    if (column < 0 || student < 0 || row < 0)
        return {};
    return index(int(row), column);
}

int MarkGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int MarkGridModel::columnCount(const QModelIndex& parent) const
{
    // Name and average add two: three assessment columns give five model columns, with the average
    // at index 4.
    return parent.isValid() ? 0 : int(m_columnIds.size()) + 2;
}

MarkGridModel::Kind MarkGridModel::kindOf(int column) const
{
    if (column == 0)
        return Kind::name;
    if (column == columnCount() - 1)
        return Kind::average;
    const MarkColumn* mark = markColumn(column);
    return mark && MarkSheetFigures::isComputed(*mark) ? Kind::computed : Kind::mark;
}

// Gives null for the name and average columns. The pointer leads into the sheet's own list, so it
// must not be kept across a change of the columns.
const MarkColumn* MarkGridModel::markColumn(int column) const
{
    const int at = column - 1;
    if (at < 0 || at >= m_sheet.columns().size())
        return nullptr;
    return &m_sheet.columns()[at];
}

QVariant MarkGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const int position = m_visible[index.row()];
    if (position >= m_sheet.students().size())
        return {};
    const MarkStudent& student = m_sheet.students()[position];
    const Kind kind = kindOf(index.column());
    const MarkColumn* column = markColumn(index.column());
    const std::optional<QString> focused = m_sheet.focusedCell();
    // These roles describe the whole row, so they are answered before the column kind matters and
    // any cell of the row can be asked.
    switch (role) {
    case kindRole:
        return int(kind);
    case rowNumberRole:
        return position + 1;
    case focusedRowRole:
        return focused && studentOfKey(*focused) == student.id;
    case averageRole: {
        const std::optional<double> average = m_figures.averages.value(student.id);
        return average ? QVariant(*average) : QVariant();
    }
    case rankRole:
        return m_figures.ranks.value(student.id);
    default:
        break;
    }
    if (kind == Kind::name)
        return role == Qt::DisplayRole ? QVariant(student.name) : QVariant();
    if (kind == Kind::average) {
        if (role != Qt::DisplayRole)
            return {};
        const std::optional<double> average = m_figures.averages.value(student.id);
        return average ? MarkSheetFigures::fixed(*average, 1) : u"-"_s;
    }
    const QString key = cellKey(student.id, column->id);
    if (kind == Kind::computed) {
        const std::optional<double> mark = m_sheet.computed(student.id, *column);
        switch (role) {
        case Qt::DisplayRole:
            return mark ? MarkSheetFigures::fixed(*mark, 2) : u"-"_s;
        case keyRole:
            return key;
        case belowHalfRole:
            // With a maximum of 20, a mark of 9 gives 0.45 and counts as below half, while 10
            // gives 0.5 and does not. The check on the maximum comes first to avoid dividing by
            // zero.
            return mark && column->max > 0 && *mark / column->max < 0.5;
        case remarkRole:
            return m_sheet.remark(key).has_value();
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_sheet.text(key);
    case keyRole:
        return key;
    case errorRole:
        return m_sheet.cellProblem(key).has_value();
    case Qt::ToolTipRole:
        return m_sheet.cellProblem(key).value_or(QString());
    case adjustedRole:
        return m_sheet.eval(key).adjusted;
    case belowHalfRole: {
        const grading::MarkParse parse = m_sheet.eval(key);
        // A text with an error, or one that yields no value, is not below half.
        return !parse.error && parse.value && column->max > 0 && *parse.value / column->max < 0.5;
    }
    case remarkRole:
        return m_sheet.remark(key).has_value();
    default:
        return {};
    }
}

Qt::ItemFlags MarkGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const MarkColumn* column = markColumn(index.column());
    if (kindOf(index.column()) == Kind::mark && column && m_sheet.cellWritable(column->id))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MarkGridModel::setData(const QModelIndex&, const QVariant&, int)
{
    // Every keystroke already reached the sheet; committing an editor has nothing left to write.
    return false;
}

} // namespace quillora::assessment

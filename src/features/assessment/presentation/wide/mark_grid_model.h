#pragma once

#include "features/assessment/domain/mark_sheet_figures.h"

#include <QAbstractTableModel>

namespace quillora::assessment {

class MarkSheetState;

// The pupil rows of the wide grid over the sheet: one row per shown pupil; the columns are the name, one per
// assessment column and the average. Every value is read from the sheet's cell texts when asked, with the
// figures of the latest rebuild; the rows and columns are built again only when the sheet's pupils, columns or
// the search change, so an open cell editor survives the keystrokes.
class MarkGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        keyRole = Qt::UserRole + 1, // the cell key of a mark cell
        kindRole, // Kind
        errorRole, // the cell's text gives an error
        adjustedRole, // the value was clamped
        belowHalfRole, // value ÷ maximum < 0.5 (a computed mark: the same of the computed mark)
        remarkRole, // the cell has a remark
        rowNumberRole, // the pupil's position in the class, from 1
        averageRole, // the pupil's average (double), none without one
        rankRole, // the pupil's rank
        focusedRowRole, // the row holds the last focused cell
    };
    enum class Kind { name, mark, computed, average };

    MarkGridModel(const MarkSheetState& sheet, QObject* parent = nullptr);

    // Follows the sheet after a change: the shown pupils, the figures.
    void refresh(const QList<int>& visible, const SheetFigures& figures);
    // The shown pupils, as positions in the sheet's students.
    const QList<int>& visible() const { return m_visible; }
    // The model column of a sheet column; -1 when none.
    int columnOf(const QString& columnId) const;
    QModelIndex indexOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    Kind kindOf(int column) const;
    const MarkColumn* markColumn(int column) const;

    const MarkSheetState& m_sheet;
    QList<int> m_visible;
    QStringList m_studentIds;
    QStringList m_columnIds;
    SheetFigures m_figures;
};

} // namespace quillora::assessment

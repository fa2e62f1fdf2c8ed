#pragma once

#include "features/school/presentation/school_profile_rows.h"

#include <QWidget>

class QFontMetrics;
class QGridLayout;

namespace quillora::school {

// Label-and-value rows, two per line 32 apart when at least 560 wide, else one per line. On a narrow window
// (under 600) each label stands small and muted above its value; on a wide one it takes a column as wide as the
// longest label needs (150 to 230), a longer one wrapping in it.
class PairedRows : public QWidget {
    Q_OBJECT
public:
    explicit PairedRows(QList<ProfileRow> rows, QWidget* parent = nullptr);

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    int labelColumnWidth(const QFontMetrics& metrics) const;

    QList<ProfileRow> m_rows;
    QList<QWidget*> m_cells;
    QGridLayout* m_grid;
    int m_columns = 0;
    bool m_narrowWindow = false;
};

} // namespace quillora::school

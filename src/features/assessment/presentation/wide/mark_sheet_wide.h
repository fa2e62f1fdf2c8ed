#pragma once

#include "features/assessment/presentation/mark_sheet_pieces.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillora::assessment {

class MarkGrid;
class MarkSheetPage;

// The wide layout: the main area (quick guide, placeholder or statistics, banners and the grid) beside a
// 210-wide side panel with the title, the view switch, the class and subject pickers, the search, the save
// chip, the guide and print buttons and the add-column button.
class MarkSheetWide : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 210;

    explicit MarkSheetWide(MarkSheetPage& page, QWidget* parent = nullptr);

    void refresh();
    MarkGrid* grid() const { return m_grid; }

private:
    QWidget* buildPanel();
    void refreshPickers();
    void refreshSearch();

    MarkSheetPage& m_page;
    SheetNotices m_notices;
    QScrollArea* m_gridArea;
    MarkGrid* m_grid;
    QVBoxLayout* m_panelColumn = nullptr;
    QWidget* m_classPicker = nullptr;
    QWidget* m_subjectPicker = nullptr;
    QStringList m_pickerShape;
    QToolButton* m_searchButton = nullptr;
    QWidget* m_searchBox = nullptr;
    QLineEdit* m_searchField = nullptr;
    SaveChip* m_saveChip = nullptr;
    QToolButton* m_helpButton = nullptr;
    QToolButton* m_printButton = nullptr;
    QPushButton* m_addColumn = nullptr;
};

// The search field of both layouts: a search icon in front, a close button behind while it holds a text.
QLineEdit* makeSearchField(QWidget* parent);

} // namespace quillora::assessment

#pragma once

#include "features/assessment/domain/mark_sheet_figures.h"
#include "features/assessment/presentation/mark_sheet_state.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class IconView;
class WrapLayout;
} // namespace quillora::widgets

namespace quillora::assessment {

// The save state as one icon and one text in one colour; `iconOnly` leaves the text out (the narrow header).
class SaveChip : public QFrame {
    Q_OBJECT
public:
    explicit SaveChip(bool iconOnly, QWidget* parent = nullptr);
    void setState(SaveState state);
    SaveState state() const { return m_state; }

private:
    widgets::IconView* m_icon;
    QLabel* m_text = nullptr; // wraps in a narrow panel
    SaveState m_state = SaveState::idle;
};

// What a rebuild of the status pieces reads besides the sheet: its figures, the pupils shown and the search.
struct StatusView {
    const MarkSheetState* sheet = nullptr;
    const SheetFigures* figures = nullptr;
    int visible = 0;
    QString searchText;
};

// The pieces both layouts show above the pupils: the statistics strip with its progress bar, the no-columns
// banner and the sequence banner about closed and not yet open sequences.
class SheetStatus : public QWidget {
    Q_OBJECT
public:
    explicit SheetStatus(QWidget* parent = nullptr);
    void refresh(const StatusView& view);

Q_SIGNALS:
    void addColumn();
    void reopen(const QString& sequenceId);

private:
    void refreshStatistics(const StatusView& view);
    void refreshBanner(const MarkSheetState& sheet);

    widgets::WrapLayout* m_chips;
    QList<QLabel*> m_values;
    QWidget* m_showing;
    QWidget* m_bar;
    QFrame* m_noColumns;
    QPushButton* m_addFirst;
    QFrame* m_banner;
    QVBoxLayout* m_bannerColumn;
    QString m_bannerShape; // what the banner shows now, so that a keystroke does not rebuild it
};

// The quick guide card: its title and the four lines on how the sheet works.
class QuickGuideCard : public QFrame {
    Q_OBJECT
public:
    explicit QuickGuideCard(QWidget* parent = nullptr);
};

// The centred muted text of a screen without a sheet: no class to mark, or pick a class and a subject.
QString placeholderText(const MarkSheetState& sheet);
QLabel* makeCentredText(const QString& objectName, QWidget* parent);

class MarkSheetPage;

// What both layouts show above the pupils or in their place: the quick guide, the placeholder without a sheet,
// the status pieces and the note of a class without pupils, in that order in the layout's column.
class SheetNotices {
public:
    void addTo(QVBoxLayout* column, MarkSheetPage& page, QWidget* parent);
    // Shows what the page's sheet calls for; true when its pupils are to be shown.
    bool refresh(const MarkSheetPage& page);

private:
    QuickGuideCard* m_guide = nullptr;
    QLabel* m_placeholder = nullptr;
    SheetStatus* m_status = nullptr;
    QLabel* m_noPupils = nullptr;
};

// A colour of the theme at an opacity, as a style sheet writes it.
QString cssColour(const QColor& colour, double opacity = 1.0);

} // namespace quillora::assessment

#pragma once

#include "features/assessment/presentation/mark_sheet_pieces.h"

#include <QFrame>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quillora::assessment {

class MarkSheetPage;
class MarkSheetState;
struct SheetFigures;

// A dense field that chooses from a drop-down list: its label, the label of the selected option (empty when
// no option has the selected value) and a drop-down arrow.
class MiniDropdown : public QFrame {
    Q_OBJECT
public:
    MiniDropdown(QString label, QWidget* parent = nullptr);
    // Options as (value, label).
    void setOptions(QList<std::pair<QString, QString>> options, std::optional<QString> selected);
    QString shownText() const;

Q_SIGNALS:
    void chosen(const QString& value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<std::pair<QString, QString>> m_options;
    std::optional<QString> m_selected;
    QLabel* m_value;
};

// One pupil's card: the row number, the name, the average pill, and a mark field per column, two a line.
class MarkCard : public QFrame {
    Q_OBJECT
public:
    MarkCard(MarkSheetPage& page, int position, QWidget* parent = nullptr);
    void refresh(const SheetFigures& figures);
    int position() const { return m_position; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        QString key;
        QLineEdit* edit;
        QLabel* error;
        QAction* note;
        int remarkShown = -1; // whether the note shows a remark, -1 before the first refresh
    };

    MarkSheetPage& m_page;
    int m_position;
    QLabel* m_pill;
    QList<Field> m_fields;
};

// The narrow layout: a header with two compact drop-downs, the search and the add button, then the same
// status pieces as the wide layout and one card per pupil, built as the cards come into view.
class MarkSheetNarrow : public QWidget {
    Q_OBJECT
public:
    static constexpr int batch = 12;

    explicit MarkSheetNarrow(MarkSheetPage& page, QWidget* parent = nullptr);
    void refresh();
    QList<MarkCard*> cards() const { return m_cards; }

private:
    QWidget* buildHeader();
    void rebuildCards();
    void buildMore();

    MarkSheetPage& m_page;
    SaveChip* m_saveChip = nullptr;
    QToolButton* m_helpButton = nullptr;
    QToolButton* m_printButton = nullptr;
    MiniDropdown* m_classes = nullptr;
    MiniDropdown* m_subjects = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_search = nullptr;
    QAction* m_searchClose = nullptr;
    QToolButton* m_add = nullptr;
    SheetNotices m_notices;
    QScrollArea* m_list;
    QVBoxLayout* m_cardColumn;
    QList<MarkCard*> m_cards;
    QStringList m_shape;
};

} // namespace quillora::assessment

#pragma once

#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/mark_sheet_figures.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quillora::assessment {

class MarkSheetNarrow;
class MarkSheetState;
class MarkSheetWide;
class StudentGradesPanel;

// The screen of the grades section: one class and subject of the current term as a grid of pupils against
// assessment columns (wide windows, from 720 logical pixels) or as one card per pupil (narrower ones), with
// the statistics, the banners of locked sequences and printing. The sheet's state does the loading, saving and
// column work; the screen keeps its display flags (by student, the quick guide, the search) and offers the
// sheets and prompts of each operation. Both layouts read what one rebuild worked out (`visible`, `figures`).
class MarkSheetPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 720;

    explicit MarkSheetPage(QWidget* parent = nullptr);
    ~MarkSheetPage() override;

    MarkSheetState& sheet() const { return *m_sheet; }
    bool wide() const;
    bool byStudent() const { return m_byStudent; }
    bool helpShown() const { return m_helpShown; }
    QString searchText() const { return m_searchText; }
    bool searchOpen() const { return m_searchOpen; }
    const QList<int>& visible() const { return m_visible; }
    const SheetFigures& figures() const { return m_figures; }
    int windowWidth() const;
    // Whose marks the signed-in member may look up "By student"; none when the mode is not theirs.
    std::optional<GradesViewer> gradesViewer() const;
    // The grade browser while "By student" shows it.
    StudentGradesPanel* gradesPanel() const { return m_gradesPanel; }

    void setByStudent(bool byStudent);
    void toggleHelp();
    void setSearchText(const QString& text);
    void setSearchOpen(bool open);
    // The view switch, full size or compact.
    QWidget* makeViewSwitch(bool compact, QWidget* parent);

    // The operations the layouts offer.
    void chooseClass(const QString& classId);
    void chooseSubject(const QString& offeringId);
    void addAssessment();
    void choosePrint();
    void reopen(const QString& sequenceId);
    void columnAction(const QString& columnId, const QString& action);
    void editRemark(const QString& key);

Q_SIGNALS:
    // After every change of the sheet or of a display flag: the layouts follow.
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;

private:
    void startSheet();
    void rebuild();
    void relayout();
    void showGradesPanel(const GradesViewer& viewer, const QString& termId);
    void dropGradesPanel();
    QCoro::Task<> addColumnSheet();
    QCoro::Task<> reopenSheet(QString sequenceId);
    QCoro::Task<> remarkSheet(QString key);
    QCoro::Task<> runColumnAction(QString columnId, QString action);

    MarkSheetState* m_sheet;
    QStackedWidget* m_frame;
    QWidget* m_spinner;
    QLabel* m_noSchool;
    QWidget* m_content;
    QWidget* m_topSwitch = nullptr;
    QStackedWidget* m_body;
    QLabel* m_byStudentView;
    QScrollArea* m_gradesScroll;
    StudentGradesPanel* m_gradesPanel = nullptr;
    GradesViewer m_gradesViewer;
    QString m_gradesTerm;
    MarkSheetWide* m_wide;
    MarkSheetNarrow* m_narrow;
    std::optional<QString> m_startedSchool;
    bool m_signedIn = false;
    bool m_byStudent = false;
    bool m_helpShown = false;
    bool m_searchOpen = false;
    QString m_searchText;
    QList<int> m_visible;
    SheetFigures m_figures;
    int m_lastWidth = -1;
};

} // namespace quillora::assessment

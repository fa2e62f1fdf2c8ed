#pragma once

#include "features/broadsheets/presentation/academia_printing.h"
#include "quillora_domain/broadsheets/academia_scope.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace quillora::broadsheets {

class AcademiaPageModel;
class AcademiaSource;
class ClassMarksheetPages;

// The results page of one of the home shell's four results sections: the header, the view tabs (analytics, mark
// sheet, report), the filters (in a side panel on wide windows) and the three print actions. Reads only.
class MasterAcademiaPage : public QWidget {
    Q_OBJECT
public:
    // Without a source, the running program's sign-in state and local database.
    explicit MasterAcademiaPage(
        AcademiaTab tab, std::shared_ptr<const AcademiaSource> source = nullptr, QWidget* parent = nullptr);
    ~MasterAcademiaPage() override;

    [[nodiscard]] AcademiaPageModel& model() { return *m_model; }
    [[nodiscard]] bool fullWidth() const { return m_fullWidth; }
    // Whether the filters and the print buttons stand in the side panel now.
    [[nodiscard]] bool sideLayout() const;
    void print(AcPrint kind);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderFilters();
    void renderViews();
    void arrange();
    void toggleFullWidth();

    AcademiaPageModel* m_model;
    bool m_started = false;
    bool m_fullWidth = false;
    bool m_asList = false;
    const void* m_shownResult = nullptr;
    int m_shownGeneration = -1;

    QLabel* m_tabName = nullptr;
    QPushButton* m_fullWidthToggle = nullptr;
    QList<QPushButton*> m_headerPrints;
    QList<QPushButton*> m_sidePrints;
    QTabBar* m_views = nullptr;
    QWidget* m_inlineFilters = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_noAccess = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_side = nullptr;
    QWidget* m_sideFilters = nullptr;
    QWidget* m_sideTiles = nullptr;
    QWidget* m_viewHolders[3] = {};
    ClassMarksheetPages* m_pages = nullptr;
};

} // namespace quillora::broadsheets

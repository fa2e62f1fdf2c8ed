#pragma once

#include "features/report_templates/data/template_repository.h"

#include <quillora_domain/report_template/report_block.h>
#include <quillora_domain/report_template/report_template.h>

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace quillora::domain::templates {
class EditHistory;
}

namespace quillora::template_design {

// What the template list gives the editor when it opens one of the school's templates; the editor never changes
// these.
struct TemplateEditorInputs {
    QString schoolId;
    // The school template row being edited; also the editor's identity (another id gives a fresh editor).
    QString templateId;
    domain::templates::ReportTemplate templ;
    QString name;
    // The template was copied for the school just before the editor opened: the first-open notice shows.
    bool copied = false;
    // Runs after every successful publish (the list assigns a class's own copy once it is published).
    std::function<QCoro::Task<>()> afterPublish;
    // Shows the template list again.
    std::function<void()> close;
    report_templates::TemplateRepository repository;
};

// The screen on which a school designs its own copy of a report card template, block by block.
// The page holds the template being edited with its undo history, shows it on the card canvas with the sample
// card, and offers the palette, the settings panels, undo and redo, a PDF preview, saving a draft and publishing.
// Windows from 900 wide get the side panel; narrower ones a bottom bar and sheets.
class TemplateEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit TemplateEditorPage(TemplateEditorInputs inputs, QWidget* parent = nullptr);
    ~TemplateEditorPage() override;

    using BlockPtr = domain::templates::BlockPtr;

    [[nodiscard]] const domain::templates::ReportTemplate& currentTemplate() const;
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] std::optional<int> selected() const { return m_selected; }
    [[nodiscard]] bool dirty() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] bool styleTab() const { return m_styleTab; }
    [[nodiscard]] bool dragging() const { return m_dragging; }
    [[nodiscard]] bool wideLayout() const { return m_wide; }

    // The editing operations; each change of the template is one undo step and sets the unsaved flag.
    void setTemplate(domain::templates::ReportTemplate next);
    void setBlock(int index, BlockPtr block);
    void setName(QString name);
    void select(std::optional<int> index);
    // Selects without moving the focus or the side panel's tab (a column chip being dragged).
    void selectQuietly(int index);
    void insert(int gap, BlockPtr block);
    // After the selected block, or at the end.
    void add(BlockPtr preset);
    void remove(int index);
    void move(int from, int gap);
    void duplicate(int index);
    void undo();
    void redo();
    void setStyleTab(bool style);
    void setDragging(bool dragging);
    void setZoom(double zoom);
    void raiseRevision();
    // Saves a draft, or publishes a new version; a failure is reported and shown, and the work stays.
    QCoro::Task<> save(bool publish);
    // Whether the page may be left: asks when there are unsaved changes.
    QCoro::Task<bool> confirmLeave();
    void openPreview();
    // The narrow layout's sheets: adding a block, or the settings of the selection (else of the page).
    QCoro::Task<> phoneSheet(bool adding);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Parts;
    void buildFrame();
    void refresh();
    void refreshCanvas();
    void refreshChrome();
    void layOutForWidth();
    // The zoom button's and menu's texts in the interface language.
    void writeZoomTexts();
    bool nudge(QKeyEvent* event);
    friend class EditorCanvasArea;
    friend class BlockFrame;

    TemplateEditorInputs m_inputs;
    std::unique_ptr<domain::templates::EditHistory> m_history;
    QString m_name;
    std::optional<int> m_selected;
    std::optional<int> m_hovered;
    int m_revision = 0;
    bool m_styleTab = false;
    bool m_saving = false;
    bool m_dragging = false;
    bool m_wide = true;
    bool m_noticeShown = false;
    bool m_left = false; // leaving without saving was agreed
    double m_zoom = 0;
    std::unique_ptr<Parts> m_parts;
};

} // namespace quillora::template_design

#pragma once

#include "quillora_domain/report_template/report_template.h"

#include <QList>

namespace quillora::domain::templates {

// The template editor's working copy with its undo and redo steps. Each step keeps a whole template; templates
// share their unchanged blocks, so a step costs a block list. The undo steps never exceed `limit`, and the two
// lists together never hold more than that.
class EditHistory {
public:
    static constexpr qsizetype limit = 80;

    explicit EditHistory(ReportTemplate start = {});

    [[nodiscard]] const ReportTemplate& current() const { return m_current; }
    [[nodiscard]] bool canUndo() const { return !m_undo.isEmpty(); }
    [[nodiscard]] bool canRedo() const { return !m_redo.isEmpty(); }
    [[nodiscard]] qsizetype undoCount() const { return m_undo.size(); }
    [[nodiscard]] qsizetype redoCount() const { return m_redo.size(); }
    // Unsaved changes: set by every edit, undo and redo (even one that returns to the saved template), cleared
    // only by markSaved.
    [[nodiscard]] bool dirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }
    void markSaved() { m_dirty = false; }

    // One edit step: the current template goes onto the undo list (dropping the oldest past the limit) and the
    // redo list is emptied.
    void record(ReportTemplate next);
    // Each answers whether it moved.
    bool undo();
    bool redo();

private:
    ReportTemplate m_current;
    QList<ReportTemplate> m_undo; // oldest first
    QList<ReportTemplate> m_redo; // the next to redo last
    bool m_dirty = false;
};

} // namespace quillora::domain::templates

/*
 * Passes whole templates between the current one and the undo and redo lists.
 */
#include "quillora_domain/template_editing/edit_history.h"

namespace quillora::domain::templates {

EditHistory::EditHistory(ReportTemplate start)
    : m_current(std::move(start))
{
}

void EditHistory::record(ReportTemplate next)
{
    m_undo.append(std::move(m_current));
    if (m_undo.size() > limit)
        m_undo.removeFirst();
    m_redo.clear();
    m_current = std::move(next);
    m_dirty = true;
}

bool EditHistory::undo()
{
    if (m_undo.isEmpty())
        return false;
    m_redo.append(std::move(m_current));
    m_current = m_undo.takeLast();
    m_dirty = true;
    return true;
}

bool EditHistory::redo()
{
    if (m_redo.isEmpty())
        return false;
    // No limit check here: undo and redo only pass a step from one list to the other, so the total
    // stays as `record` left it.
    m_undo.append(std::move(m_current));
    m_current = m_redo.takeLast();
    m_dirty = true;
    return true;
}

} // namespace quillora::domain::templates

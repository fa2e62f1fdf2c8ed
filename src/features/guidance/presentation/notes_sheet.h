#pragma once

#include "core/state/async_value.h"
#include "features/guidance/domain/guidance_records.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quillora::guidance {

// The notes sheet of one pupil of a caseload: a new confidential note (category and text) and every note of the
// pupil, newest first. A note that fails to save says so, keeps its text and can be added again.
class NotesSheet : public QWidget {
    Q_OBJECT
public:
    NotesSheet(CaseStudent pupil, QString schoolId, QString userId, QWidget* parent = nullptr);

    void setCategory(const QString& category) { m_category = category; }
    // Adds the note typed (nothing when it is blank).
    void add();

private:
    void showNotes();
    void setSaving(bool saving);

    CaseStudent m_pupil;
    QString m_schoolId;
    QString m_userId;
    QString m_category = QStringLiteral("academic");
    bool m_saving = false;
    state::AsyncValue<QList<WellbeingNote>> m_notes;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_add = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_listBody = nullptr;
};

// Opens the notes sheet of a pupil; completes when it closes.
QCoro::Task<> openNotesSheet(QWidget* context, CaseStudent pupil, QString schoolId, QString userId);

} // namespace quillora::guidance

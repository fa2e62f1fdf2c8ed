#pragma once

#include "core/widgets/import_session.h"
#include "features/students/domain/student_import.h"

#include <QHash>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::spreadsheet {
struct ChosenTable;
}

namespace quillora::widgets {
class ImportPageFrame;
template <class T> class PaginatedTable;
} // namespace quillora::widgets

namespace quillora::students {

// Pupils added to a school from a spreadsheet: the expected columns and a template, the chosen file as a preview
// where each row is ready or has a problem, and the ready rows added one by one through the register. A press of
// Import after a failure adds only the rows not yet written, which the preview marks as imported.
class StudentImportPage : public QWidget {
    Q_OBJECT
public:
    explicit StudentImportPage(QString schoolId, QWidget* parent = nullptr);
    ~StudentImportPage() override;

    // The page's state, for tests.
    const QList<StudentImportRow>& rows() const { return m_session.rows(); }
    const std::optional<QString>& message() const { return m_session.message(); }
    const std::optional<QString>& fileName() const { return m_session.fileName(); }
    bool isBusy() const { return m_session.isBusy(); }
    bool classesLoaded() const { return m_classesLoaded; }

    // The page's steps, as its buttons run them.
    QCoro::Task<> pick();
    void showFile(const spreadsheet::ChosenTable& chosen);
    QCoro::Task<> importReady();
    void downloadTemplate();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> loadClasses();
    void applyTexts();
    void render();

    QString m_schoolId;
    QHash<QString, QString> m_classIds; // class key -> id
    bool m_classesLoaded = false;
    domain::people::DateOrder m_dateOrder = domain::people::DateOrder::dayFirst; // the school's, once read
    widgets::ImportSession<StudentImportRow> m_session;

    widgets::ImportPageFrame* m_frame;
    widgets::PaginatedTable<StudentImportRow>* m_table = nullptr;
};

} // namespace quillora::students

#pragma once

#include "core/widgets/import_session.h"
#include "features/staff/domain/staff_import.h"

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

namespace quillora::staff {

// Staff records added to a school from a spreadsheet: the expected columns and a template, the chosen file as a
// preview where each row is ready or has a problem, and the ready rows written one by one through the staff
// register (a person, one role, an employment and the subjects; no login). Only the roles the user may give are
// ready. A press of Import after a failure writes only what is not yet written, which the preview marks.
class StaffImportPage : public QWidget {
    Q_OBJECT
public:
    explicit StaffImportPage(QString schoolId, QWidget* parent = nullptr);
    ~StaffImportPage() override;

    // The page's state, for tests.
    const QList<StaffImportRow>& rows() const { return m_session.rows(); }
    const std::optional<QString>& message() const { return m_session.message(); }
    const std::optional<QString>& fileName() const { return m_session.fileName(); }
    bool isBusy() const { return m_session.isBusy(); }
    bool referencesLoaded() const { return m_loaded; }

    // The page's steps, as its buttons run them.
    QCoro::Task<> pick();
    void showFile(const spreadsheet::ChosenTable& chosen);
    QCoro::Task<> importReady();
    void downloadTemplate();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> load();
    void applyTexts();
    void render();

    QString m_schoolId;
    StaffImportContext m_context;
    bool m_loaded = false;
    widgets::ImportSession<StaffImportRow> m_session;

    widgets::ImportPageFrame* m_frame;
    widgets::PaginatedTable<StaffImportRow>* m_table = nullptr;
};

} // namespace quillora::staff

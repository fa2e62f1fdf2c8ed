#pragma once

#include "features/school/domain/school_view.h"
#include "features/school/presentation/school_edit_form.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace quillora::school {

class SchoolEditMobile;
class SchoolEditWide;

// Changes the details that print on the school's letterhead: name, short name, badge, address, contacts and
// principal. Save writes them on the backend at once (it needs a connection); the profile shows them when the
// sync brings the row back. Opened on top of the profile; its back button, Cancel and a successful save close it.
class SchoolProfileEditPage : public QWidget {
    Q_OBJECT
public:
    explicit SchoolProfileEditPage(SchoolView school, QWidget* parent = nullptr);
    ~SchoolProfileEditPage() override;

    SchoolEditForm& form() const { return *m_form; }
    bool isBusy() const { return m_busy; }
    // Validates, then sends one update; a save under way makes a second one do nothing.
    QCoro::Task<> save();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A new language lays the sections out again: their labels share texts with other screens ("Adresse" is
    // also the profile's address), which only the editor knows it means.
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void setBusy(bool busy);
    void close();

    SchoolView m_school;
    std::unique_ptr<SchoolEditForm> m_form;
    bool m_busy = false;
    bool m_narrow = false;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPointer<SchoolEditWide> m_wide;
    QPointer<SchoolEditMobile> m_mobile;
};

} // namespace quillora::school

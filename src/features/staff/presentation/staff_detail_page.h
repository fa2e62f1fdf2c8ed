#pragma once

#include "core/state/async_value.h"
#include "features/staff/domain/staff_detail.h"
#include "features/staff/presentation/staff_editor_page.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace quillora::staff {

// One staff record of the active school, live: the hero band (initials, name, chips), the details, the sign-up
// details, the roles, the teaching load and the actions the viewer's roles allow (edit, reset the password,
// remove from or restore to the school). A record the viewer may not open reads like one that is not on the
// device. The editor opens inside the page; a completed save is told as "Changes saved". Closes itself on its
// back button.
class StaffDetailPage : public QWidget {
    Q_OBJECT
public:
    StaffDetailPage(QString schoolId, QString personId, QString name, QWidget* parent = nullptr);
    ~StaffDetailPage() override;

    // The actions, as the controls run them (each checks that it is offered).
    void edit();
    void resetPassword();
    void remove();
    void restore();

    EditStaffPage* editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    int layoutClass() const;

    QString m_schoolId;
    QString m_personId;
    QString m_name;
    state::AsyncValue<std::optional<StaffDetail>> m_record;
    QStringList m_roles;
    bool m_separateProprietor = false;
    std::optional<QString> m_myPersonId;
    int m_layoutClass = -1;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_view = nullptr;
    QPointer<EditStaffPage> m_editor;
};

} // namespace quillora::staff

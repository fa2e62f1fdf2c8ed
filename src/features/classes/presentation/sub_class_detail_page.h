#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QTabWidget;

namespace quillora::classes {

// The page of one class: its name and level, the actions that rename or delete it for the roles that may, and
// the tabs Students, Teachers and Timetable. It closes itself once the class is deleted or on its back button.
class SubClassDetailPage : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString schoolId;
        QString subClassId;
        QString name;
        QString levelName;
        // Opens a further page (a pupil's); empty: pupil pages are not opened.
        std::function<void(std::unique_ptr<QWidget>)> push;
    };

    explicit SubClassDetailPage(Fields fields, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

    // The header's actions (tests drive them as the controls do).
    void rename();
    void remove();

private:
    void renderActions();

    Fields m_fields;
    QStringList m_roles;
    QLabel* m_title = nullptr;
    QHBoxLayout* m_actions = nullptr;
    QWidget* m_actionBox = nullptr;
    QTabWidget* m_tabs = nullptr;
};

} // namespace quillora::classes

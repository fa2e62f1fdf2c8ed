#pragma once

#include "core/state/async_value.h"
#include "features/classes/domain/level_view.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::classes {

// The classes section: the active school's levels as cards with their classes. A principal or IT officer sees
// every level and adds, edits and deletes levels and adds classes; anybody else sees the classes they master,
// teach or oversee. A class chip opens its detail page through `push`. The page prints the levels and the
// classes.
class ClassesPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;

    explicit ClassesPage(Push push, QWidget* parent = nullptr);
    ~ClassesPage() override;

    // The page's actions, as its controls run them (tests drive them too).
    void addLevel();
    void editLevel(const LevelView& level);
    void addSubClass(const LevelView& level);
    void deleteLevel(const LevelView& level);
    void openSubClass(const LevelView& level, const SubClassView& subClass);
    void printLevels();
    void printClasses();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void render();
    QWidget* makeCards(QWidget* parent);
    int gridColumns() const;
    QStringList visibleClassIds() const;

    Push m_push;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    bool m_mayManage = false;
    bool m_seesEveryClass = false; // a manager, or a role that oversees every class without managing levels
    std::optional<QString> m_personId;
    bool m_personKnown = false;
    state::AsyncValue<QList<LevelView>> m_levels;
    state::Watch* m_levelWatch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    int m_columns = -1;
};

} // namespace quillora::classes

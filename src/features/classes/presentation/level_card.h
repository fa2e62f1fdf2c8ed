#pragma once

#include "features/classes/domain/level_view.h"

#include <QFrame>

#include <functional>

class QLabel;
class QScrollArea;

namespace quillora::classes {

// One level on the classes page: its name with the exam badge and the elective marker, the count of its
// classes, a chip per class and, for a manager, the "Add" chip and a menu to add a class, edit or delete the
// level.
class LevelCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const SubClassView&)> open;
        std::function<void()> addSubClass;
        std::function<void()> edit;
        std::function<void()> remove; // empty: no delete entry
    };
    struct Fields {
        LevelView level;
        bool mayManage = false;
        bool ready = false; // the local database is open
        bool inGrid = false; // the card fills a grid cell and its chips scroll
        bool compactChips = false;
        Actions actions;
    };

    explicit LevelCard(Fields fields, QWidget* parent = nullptr);

    const LevelView& level() const { return m_level; }

protected:
    // The count of classes is a composed text: a new language counts them again.
    void changeEvent(QEvent* event) override;

private:
    LevelView m_level;
    QLabel* m_count = nullptr;
};

} // namespace quillora::classes

#pragma once

#include "core/state/async_value.h"
#include "features/dashboard/domain/count_tiles.h"

#include <QFrame>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillora::dashboard {

using Navigate = std::function<void(home::AppSection)>;

// One count: the section's icon on a tinted square, the number in bold above its label. A tap opens the section.
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(home::AppSection section, Navigate navigate, QWidget* parent = nullptr);
    void setValue(int value);
    QString valueText() const;
    home::AppSection section() const { return m_section; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    home::AppSection m_section;
    Navigate m_navigate;
    QLabel* m_value;
};

// The school member's counts of students, staff, classes and subjects (those their sections allow): the
// school's, with a teacher's own scope in place of the school's where they have one. Nothing without a tile.
class CountRow : public QWidget {
    Q_OBJECT
public:
    CountRow(const QString& schoolId, QSet<home::AppSection> allowed, Navigate navigate, QWidget* parent = nullptr);
    QList<StatTile*> tiles() const { return m_tiles; }
    // Painted once every tile shows a value that no reading is still changing (benchmarks, tests).
    bool settled() const { return m_schoolKnown && m_ownKnown; }

Q_SIGNALS:
    void countsShown();

private:
    void refresh();

    QSet<home::AppSection> m_allowed;
    SchoolCounts m_school;
    std::optional<OwnCounts> m_own;
    bool m_schoolKnown = false;
    bool m_ownKnown = false;
    QList<StatTile*> m_tiles;
};

// The shortcut grid of the sections the user may open (wide windows).
QWidget* makeManageGrid(const QSet<home::AppSection>& allowed, const Navigate& navigate, QWidget* parent);

} // namespace quillora::dashboard

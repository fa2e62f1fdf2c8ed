#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::attendance {

// The attendance section: from the user's roles, the daily register, the lesson register and the lesson
// statistics, in that order; a selector above the page when more than one is offered, a note when none is.
class AttendanceShell : public QWidget {
    Q_OBJECT
public:
    enum class View { school, classes, stats };

    explicit AttendanceShell(QWidget* parent = nullptr);

    // The views the roles offer, in order.
    static QList<View> offeredViews(const QStringList& roles);
    // The view shown: the picked one when offered, else the daily register, else the lesson register, else the
    // first offered; none when nothing is offered.
    static std::optional<View> currentView(const QList<View>& offered, std::optional<View> picked);

    std::optional<View> shownView() const { return m_shown; }

private:
    void render();

    QStringList m_roles;
    std::optional<View> m_picked;
    std::optional<View> m_shown;
    bool m_mobile = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_selector = nullptr;
    QWidget* m_page = nullptr;
};

} // namespace quillora::attendance

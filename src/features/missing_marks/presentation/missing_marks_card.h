#pragma once

#include "core/state/async_value.h"
#include "features/missing_marks/presentation/missing_marks_providers.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

namespace quillora::state {
class Watch;
}

namespace quillora::widgets {
class IconView;
}

namespace quillora::missing_marks {

// The dashboard's card of the current term's missing marks in the signed-in member's scope: how many class
// subjects lack marks and how many of those are already locked. Hidden while the rows load, without a current
// term, when nothing is missing and for members without a scope. A click opens the list (`open`).
class MissingMarksCard : public QFrame {
    Q_OBJECT
public:
    using Open = std::function<void(const MissingMarksScope&)>;

    MissingMarksCard(QString schoolId, Open open, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    void show(const state::AsyncValue<std::optional<QList<MissingMarksRow>>>& rows);

    QString m_schoolId;
    Open m_open;
    QStringList m_roles;
    std::optional<QString> m_personId;
    std::optional<MissingMarksScope> m_scope;
    state::Watch* m_watch = nullptr;
    widgets::IconView* m_icon = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_locked = nullptr;
};

} // namespace quillora::missing_marks

#pragma once

#include "features/discipline/domain/disciplinary_action.h"

#include <QFrame>

#include <functional>

namespace quillora::discipline {

// One case of the discipline page: the pupil, the severity and status, what happened and who reported it, the
// sanction once there is one, and the buttons the viewer's rights give on an open case (made again, not updated,
// when the case changes).
class CaseCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> sanction;
        std::function<void()> dismiss;
    };

    CaseCard(const DisciplinaryAction& action, DisciplineRights rights, Actions actions, QWidget* parent = nullptr);
};

} // namespace quillora::discipline

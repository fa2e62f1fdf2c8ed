#pragma once

#include "core/state/async_value.h"
#include "features/guidance/domain/guidance_records.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::guidance {

class AssignmentsPanel;

// The guidance section. A guidance counsellor sees their caseload (the pupils of the classes assigned to them)
// and, for each pupil, a sheet with the confidential wellbeing notes; leadership and the IT officer see the panel
// that assigns counsellors to classes. Nobody else sees either.
class GuidancePage : public QWidget {
    Q_OBJECT
public:
    explicit GuidancePage(QWidget* parent = nullptr);
    ~GuidancePage() override;

    void openPupil(const CaseStudent& pupil);

private:
    void follow();
    void render();
    void showCaseload();

    std::optional<QString> m_schoolId;
    QString m_userId;
    GuidanceRights m_rights;
    state::AsyncValue<QList<CaseStudent>> m_caseload;
    state::Watch* m_watch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_caseloadBox = nullptr;
    QWidget* m_caseloadBody = nullptr;
    QPointer<AssignmentsPanel> m_panel;
};

} // namespace quillora::guidance

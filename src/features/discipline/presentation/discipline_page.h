#pragma once

#include "core/state/async_value.h"
#include "features/discipline/domain/disciplinary_action.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::discipline {

// The discipline section: the active school's cases with a status filter. The reporting roles report a case
// through a form sheet, leadership sanctions open major and severe cases, and any viewer dismisses an open one.
class DisciplinePage : public QWidget {
    Q_OBJECT
public:
    explicit DisciplinePage(QWidget* parent = nullptr);
    ~DisciplinePage() override;

    // The page's actions, as its controls run them.
    void openReport();
    void dismiss(const DisciplinaryAction& action);
    void openSanction(const DisciplinaryAction& action);
    void setFilter(CaseFilter filter);

private:
    void follow();
    void render();
    QWidget* makeCases(QWidget* parent);

    std::optional<QString> m_schoolId;
    QString m_userId;
    QStringList m_roles;
    CaseFilter m_filter = CaseFilter::all;
    state::AsyncValue<QList<DisciplinaryAction>> m_cases;
    state::Watch* m_watch = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace quillora::discipline

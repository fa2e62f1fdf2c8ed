#pragma once

#include "core/state/async_value.h"
#include "features/academics/domain/subject_row.h"
#include "features/settings/presentation/settings_card.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace quillora::settings {

class LiveListBody;

// "Subjects and coefficients": a chip per subject with its coefficient, and "Add", which asks for a name and a
// coefficient. A coefficient that is not a number above 0 is refused in the sheet ("1,5" reads as 1.5).
class SchoolSubjectsCard : public SettingsCard {
    Q_OBJECT
public:
    explicit SchoolSubjectsCard(QString schoolId, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    // The chips' texts, in order.
    QStringList chips() const;

private:
    void render(const state::AsyncValue<QList<academics::SubjectRow>>& subjects);
    QCoro::Task<> add();

    QString m_schoolId;
    QPushButton* m_add;
    LiveListBody* m_list;
};

} // namespace quillora::settings

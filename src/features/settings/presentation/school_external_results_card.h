#pragma once

#include "core/state/async_value.h"
#include "features/settings/presentation/school_card_providers.h"
#include "features/settings/presentation/settings_card.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace quillora::settings {

class LiveListBody;

// "External exam results": the school's imported results, newest first, and "Add", which records one for a pupil
// of the school (nothing happens in a school without pupils).
class SchoolExternalResultsCard : public SettingsCard {
    Q_OBJECT
public:
    explicit SchoolExternalResultsCard(QString schoolId, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }

private:
    void render(const state::AsyncValue<QList<ExternalResultLine>>& results);
    QCoro::Task<> add();

    QString m_schoolId;
    QPushButton* m_add;
    LiveListBody* m_list;
};

} // namespace quillora::settings

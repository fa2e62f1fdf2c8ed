#pragma once

#include "core/state/async_value.h"
#include "features/settings/presentation/school_card_providers.h"
#include "features/settings/presentation/settings_card.h"

namespace quillora::settings {

class LiveListBody;

// "Exam classes": each exam level with its minimum of passed papers (4 until set), which minus and plus change;
// minus stops at 1.
class SchoolExamClassesCard : public SettingsCard {
    Q_OBJECT
public:
    explicit SchoolExamClassesCard(QString schoolId, QWidget* parent = nullptr);

private:
    void render(const state::AsyncValue<QList<LevelLine>>& levels);

    QString m_schoolId;
    LiveListBody* m_list;
};

} // namespace quillora::settings

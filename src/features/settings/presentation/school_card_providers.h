#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/academics/domain/subject_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::settings {

// A level of the school as the exam classes card reads it.
struct LevelLine {
    QString id;
    QString name; // NULL: empty
    bool isExamClass = false; // NULL: no
    std::optional<int> minPasses; // none without exam-class settings
};

// An external exam result as the results card lists it.
struct ExternalResultLine {
    QString examName;
    QString subjectName; // NULL: empty
    QString grade; // NULL: empty
    QString student; // first and last name
};

// The school's subjects, levels and external results, live (by school id; disposed with their last card). While
// the local database is not open, one empty list without a query.
extern const state::Family<state::AsyncValue<QList<academics::SubjectRow>>, QString> schoolSubjectsProvider;
extern const state::Family<state::AsyncValue<QList<LevelLine>>, QString> schoolLevelsProvider;
extern const state::Family<state::AsyncValue<QList<ExternalResultLine>>, QString> schoolExternalResultsProvider;

} // namespace quillora::settings

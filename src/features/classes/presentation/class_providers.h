#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/classes/data/class_detail_repository.h"
#include "features/classes/data/class_structure_repository.h"

#include <memory>
#include <utility>

namespace quillora::classes {

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const ClassStructureRepository>> classStructureRepositoryProvider;

// A school's levels and classes, live (by school id); one empty list when the database was not open yet.
extern const state::Family<state::AsyncValue<QList<LevelView>>, QString> classStructureProvider;

// Who sees which classes: the person id, then the school id.
using TeacherClassesKey = std::pair<QString, QString>;
// The classes a teacher masters, teaches or oversees, live; one empty list when the database was not open yet.
extern const state::Family<state::AsyncValue<QList<LevelView>>, TeacherClassesKey> teacherClassStructureProvider;

// The class pages' reads and writes beyond the structure (kept).
extern const state::Provider<std::shared_ptr<const ClassDetailRepository>> classDetailRepositoryProvider;

// By sub-class id, live; while the local database is not open, one empty list (none for the meta row).
extern const state::Family<state::AsyncValue<QList<ClassStudent>>, QString> studentsInClassProvider;
extern const state::Family<state::AsyncValue<std::optional<ClassMeta>>, QString> subClassMetaProvider;
extern const state::Family<state::AsyncValue<QList<ClassOffering>>, QString> classOfferingsProvider;

} // namespace quillora::classes

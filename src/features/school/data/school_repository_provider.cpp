#include "features/school/data/school_repository.h"

namespace quillora::school {

const state::Provider<std::shared_ptr<const SchoolRepository>> schoolRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const SchoolRepository>(nullptr); }, state::keepAlive);

} // namespace quillora::school

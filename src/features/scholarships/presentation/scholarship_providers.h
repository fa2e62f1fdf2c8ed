#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/scholarships/data/scholarship_repository.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace quillora::scholarships {

// The repository over the backend client of the scope (kept).
extern const state::Provider<std::shared_ptr<ScholarshipRepository>> scholarshipRepositoryProvider;
// The open scholarships the backend shows the user.
extern const state::Provider<state::AsyncValue<QList<Scholarship>>> openScholarshipsProvider;
// An organisation's scholarships, every status.
extern const state::Family<state::AsyncValue<QList<Scholarship>>, QString> orgScholarshipsProvider;
// The signed-in organisation's id once approved.
extern const state::Provider<state::AsyncValue<std::optional<QString>>> myOrgIdProvider;
// The signed-in organisation's row (id, name, status).
extern const state::Provider<state::AsyncValue<std::optional<QJsonObject>>> myOrgRowProvider;
// The applications to one scholarship, of one pupil, of one school.
extern const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> scholarshipApplicationsProvider;
extern const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> myApplicationsProvider;
extern const state::Family<state::AsyncValue<QList<ScholarshipApplication>>, QString> schoolApplicationsProvider;
// The signed-in user's pupil record.
extern const state::Provider<state::AsyncValue<std::optional<QString>>> myStudentIdProvider;
// The schools that take part in organisations' programmes.
extern const state::Provider<state::AsyncValue<QJsonArray>> openSchoolsProvider;
// An organisation's offers.
extern const state::Family<state::AsyncValue<QJsonArray>, QString> myOffersProvider;

} // namespace quillora::scholarships

/*
 * Publishes the active school's id through a provider whose value comes from a reader function
 * installed at run time.
 */
#include "core/session/active_school.h"

#include "core/state/ref.h"

namespace quillora::session {

namespace {

// Created on first use, so it exists whichever caller comes first.
ActiveSchoolReader& installedReader()
{
    static ActiveSchoolReader reader;
    return reader;
}

} // namespace

const state::Provider<std::optional<QString>> activeSchoolIdProvider = state::provider(
    [](state::Ref& ref) {
        // With no reader installed, the id is none.
        const ActiveSchoolReader& read = installedReader();
        return read ? read(ref) : std::optional<QString>();
    },
    state::keepAlive);

void installActiveSchoolReader(ActiveSchoolReader reader)
{
    installedReader() = std::move(reader);
}

} // namespace quillora::session

/*
 * Keeps one map from tab to factory for the whole process, which registration writes and lookup
 * copies from.
 */
#include "features/school/presentation/school_profile_tabs.h"

#include <QMap>

namespace quillora::school {

namespace {

QMap<ProfileTab, ProfileTabFactory>& registry()
{
    static QMap<ProfileTab, ProfileTabFactory> factories;
    return factories;
}

} // namespace

void registerProfileTab(ProfileTab tab, ProfileTabFactory factory)
{
    registry().insert(tab, std::move(factory));
}

ProfileTabFactory profileTabFactory(ProfileTab tab)
{
    // Without an entry this yields an empty function, which the caller must test before calling.
    return registry().value(tab);
}

void clearProfileTabs()
{
    registry().clear();
}

} // namespace quillora::school

/*
 * Keeps one maker per staff screen for the whole process; registering again replaces it, and
 * readers get a copy.
 */
#include "features/staff/presentation/staff_pages.h"

namespace quillora::staff {

namespace {

StaffDetailPageFactory& detailFactory()
{
    // Built on the first call, so registering works even while other static objects are still
    // being set up.
    static StaffDetailPageFactory factory;
    return factory;
}

StaffRegistrationPageFactory& registrationFactory()
{
    static StaffRegistrationPageFactory factory;
    return factory;
}

} // namespace

void registerStaffDetailPage(StaffDetailPageFactory factory)
{
    detailFactory() = std::move(factory);
}

void registerStaffRegistrationPage(StaffRegistrationPageFactory factory)
{
    registrationFactory() = std::move(factory);
}

StaffDetailPageFactory staffDetailPageFactory()
{
    return detailFactory();
}

StaffRegistrationPageFactory staffRegistrationPageFactory()
{
    return registrationFactory();
}

} // namespace quillora::staff

/*
 * Keeps a single page factory for the whole process; the getter returns a copy, which is empty
 * until one is registered.
 */
#include "features/settings/presentation/recycle_bin_entry.h"

namespace quillora::settings {

namespace {

RecycleBinPageFactory& registered()
{
    static RecycleBinPageFactory factory;
    return factory;
}

} // namespace

void registerRecycleBinPage(RecycleBinPageFactory factory)
{
    registered() = std::move(factory);
}

RecycleBinPageFactory recycleBinPageFactory()
{
    return registered();
}

} // namespace quillora::settings

/*
 * Keeps procedures by name and finds one only when the call's argument names fit it.
 */
#include "rpc/rpc_registry.h"

#include <algorithm>

namespace quillora::backend {

void RpcRegistry::add(RpcFunction function)
{
    // The name is copied first because function is moved from in the next statement. Adding a name
    // again replaces the earlier procedure.
    const std::string name = function.name;
    m_functions.insert_or_assign(name, std::move(function));
}

const RpcFunction* RpcRegistry::find(const std::string& name, const std::vector<std::string>& argumentNames) const
{
    const auto found = m_functions.find(name);
    if (found == m_functions.end())
        return nullptr;
    const RpcFunction& function = found->second;
    const auto takes = [&](const std::string& argument) {
        return std::find(function.parameters.begin(), function.parameters.end(), argument) != function.parameters.end();
    };
    const auto given = [&](const std::string& argument) {
        return std::find(argumentNames.begin(), argumentNames.end(), argument) != argumentNames.end();
    };
    // No unknown argument and no required one missing: may_open_thread matches with p_school
    // alone, but not without it.
    if (!std::all_of(argumentNames.begin(), argumentNames.end(), takes)
        || !std::all_of(function.required.begin(), function.required.end(), given))
        return nullptr;
    return &function;
}

} // namespace quillora::backend

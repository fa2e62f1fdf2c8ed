#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

class Accounts;
class Catalog;
class Connection;

// The platform operator who calls, as the service checks it: the person row of the caller's account and its
// platform role (empty for anybody who is not an operator).
struct PlatformOperator {
    std::string uid;
    std::string personId;
    std::string role; // super_admin, platform_admin, monitor, or empty

    bool reviews() const { return role == "super_admin" || role == "platform_admin"; }
    bool superAdmin() const { return role == "super_admin"; }
};
PlatformOperator platformOperatorOf(Connection& connection, const std::string& uid);

// The platform's decisions on a school, each refused (403 forbidden) to a caller who does not review and answered
// 404 unknown_school for a missing school. Verifying assigns the school its number and domain the first time;
// revoking takes the verification back and keeps both; rejecting and revoking need a reason (400 missing_reason).
// Each writes the school's verification event and an audit row.
enum class SchoolDecision { verify, reject, revoke };
void decideSchool(Connection& connection, const PlatformOperator& caller, SchoolDecision decision,
    const std::string& schoolId, const std::string& reason, const std::string& mailDomain);

// What a permanent deletion removes: the storage objects to take off the disk once the transaction has committed.
struct DeletedObjects {
    std::vector<std::pair<std::string, std::string>> objects; // bucket, name
};
// Deletes a record for good, for super admins only (403 forbidden). `kind` is school, organization, scholarship
// or person (400 unknown_kind); a missing record answers 404 not_found. A verified school or an approved
// organisation is deleted only when `confirmName`, trimmed, is its name, trimmed (409 confirm_name_mismatch).
// Everything goes in the caller's transaction, with an audit row naming the record.
DeletedObjects deleteRecord(Connection& connection, const Catalog& catalog, const Accounts& accounts,
    const PlatformOperator& caller, const std::string& kind, const std::string& id,
    const std::optional<std::string>& confirmName);

// Removes the files of deleted storage objects under the store's storage folder.
void removeDeletedFiles(const std::filesystem::path& storageRoot, const DeletedObjects& deleted);

} // namespace quillora::backend

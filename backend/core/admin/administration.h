#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

class Backend;

// Creates a platform operator with the role super_admin: the account, its person row and its platform_user
// row. An existing account of that address gets the new password and the role. Returns what was done.
std::string createOperator(Backend& backend, const std::string& email, const std::string& password);

struct DemoAccount {
    std::string email;
    std::string password;
    std::string role; // the roles held, comma-separated; "parent" or "student" for the portal's accounts
    std::string code; // what the account also signs in with: the staff or student code, a parent's phone
};

// Fills an empty store with a verified demonstration school and sign-in accounts for its staff (one at least
// for every school role), two parents and two pupils. Returns the accounts, staff by role first, with their
// generated passwords (to be shown once), or nullopt when the store already has a school.
std::optional<std::vector<DemoAccount>> initDemo(Backend& backend);

} // namespace quillora::backend

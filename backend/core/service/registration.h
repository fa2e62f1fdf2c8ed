#pragma once

#include <QJsonObject>

#include <string>

namespace quillora::backend {

class Accounts;
class Connection;

// Completes the registration that a sign-up left pending, from the account's sign-up metadata
// ("account_kind" and the fields of that kind):
// - school: the school (verification status "unverified", a new school code), the registering user's person,
//   role and staff record, and, for a proprietor who does not also run the school, the principal's person,
//   role and staff record (the principal claims that record later with the staff code);
// - parent: the parent's person record with a parent code;
// - organization: the organisation record, pending review.
// The ids made are kept in the account's app metadata, so a second call creates nothing and answers the same
// codes with "created" false. Throws ServiceError for metadata it cannot complete.
QJsonObject completeRegistration(Connection& connection, const Accounts& accounts, const std::string& userId);

} // namespace quillora::backend

#pragma once

#include <cstddef>
#include <string>

namespace quillora::backend {

class Connection;

// Random text from an alphabet of capitals and digits without look-alikes (no I, O, 0 or 1).
std::string randomCode(std::size_t length);

// Codes the service hands out, each unique where it is stored:
// a school code "K7QDMX"; a staff code of that school "K7QDMX-STF-001" (unique across every school, as sign-in
// looks staff and pupils up by it); a parent code "PAR-K7QDMX";
// an organisation code "ORG-K7QDMX".
std::string newSchoolCode(Connection& connection);
std::string newStaffCode(Connection& connection, const std::string& schoolId, const std::string& schoolCode);
std::string newParentCode(Connection& connection);
std::string newOrganizationCode(Connection& connection);
// A pupil's sign-in code of that school, "K7QDMX-STU-0001"; unique among staff and pupil codes alike.
std::string newStudentCode(Connection& connection, const std::string& schoolId);

// Whether a staff or pupil row already signs in with `code` (compared as sign-in compares it).
bool signInCodeInUse(Connection& connection, const std::string& code);

// Gives a new staff employment or pupil row its sign-in code when it has none (codes are the server's alone).
void assignRowCode(Connection& connection, const std::string& table, std::int64_t rowid);

} // namespace quillora::backend

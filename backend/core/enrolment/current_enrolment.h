#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

class Connection;

// Gives a pupil who has no `enrolment` row at all one from their current class: "active", current, in the
// school's current academic year and the class's level. Only a class of the pupil's own school counts; a pupil
// without a class gets nothing. `studentId` names one pupil; none, every pupil of every school. The number of
// rows made.
int enrolFromCurrentClass(Connection& connection, const std::optional<std::string>& studentId = std::nullopt);

// The data changes the server makes once in the life of its store, each recorded by name when it has run:
// today, the enrolments of the pupils made before every new pupil got one. Run inside a write transaction,
// after the sync log is watching, so that the devices receive what they write.
void runDataMigrations(Connection& connection);

} // namespace quillora::backend

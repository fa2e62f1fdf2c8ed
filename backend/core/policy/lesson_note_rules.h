#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Who writes a new lesson note of a class and subject of their school: its IT officer and vice-principals for any;
// a teacher, class master or head of department for a class and subject they teach (the subject's teacher there,
// or a teacher of the subject where nobody is named), a class they lead or a subject of a department they head;
// a principal for a subject they teach. The note is the caller's own: its author, when named, is the caller.
// Nothing for other tables, for changes of existing notes and for platform writers.
std::optional<Policy::Refusal> refusedLessonNoteWrite(Connection& connection, const std::string& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting);

} // namespace quillora::backend

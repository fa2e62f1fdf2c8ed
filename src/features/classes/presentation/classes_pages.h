#pragma once

namespace quillora::classes {

// Puts the classes page into the home shell's classes section.
void registerClassesPages();

} // namespace quillora::classes

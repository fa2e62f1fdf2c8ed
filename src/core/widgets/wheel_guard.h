#pragma once

namespace quillora::widgets {

// From now on, a drop-down or a spin box changes its value by the mouse wheel only once it has the focus: the
// wheel turned over one that has not scrolls what holds it, as over the rest of the page, and never gives it
// the focus. Installed once for the whole application; calling it again changes nothing.
void guardWheelWithoutFocus();

} // namespace quillora::widgets

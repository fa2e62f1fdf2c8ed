#pragma once

#include <QIcon>

#include <functional>

namespace quillora::theme {

// An icon made by `make` only when it is first drawn or measured, then kept: for icons that widgets ask for when
// they are built but seldom show, whose lookup would cost time before the first frame.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace quillora::theme

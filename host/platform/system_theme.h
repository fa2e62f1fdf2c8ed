#pragma once

class QWidget;

namespace quillora::host {

// Windows: a dark title bar while the system's apps use the dark theme. Elsewhere the desktop
// decorates the window itself and this does nothing.
void applySystemTheme(QWidget* window);

// Windows: attach to the parent's console, or open one when a debugger runs without it.
void attachConsole();

// Windows: COM in the apartment-threaded model for the UI thread.
void initializeCom();
void uninitializeCom();

} // namespace quillora::host

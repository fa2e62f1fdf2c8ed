/*
 * Does the host's Windows set-up for the title bar, the console and COM. On other platforms the
 * same functions are empty, so callers such as main() need no platform checks. The two COM
 * functions must be paired on one thread.
 */
#include "system_theme.h"

#include "engine/engine.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <io.h>
#endif

namespace quillora::host {

#ifdef Q_OS_WIN

void applySystemTheme(QWidget* window)
{
    DWORD lightTheme = 1;
    DWORD size = sizeof(lightTheme);
    const LSTATUS read
        = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (read != ERROR_SUCCESS)
        return;
    // A stored 0 gives TRUE and a dark title bar, 1 gives FALSE; a value that cannot be read has
    // already returned above, leaving the window as it was.
    const BOOL dark = lightTheme == 0;
    constexpr DWORD useImmersiveDarkMode = 20;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), useImmersiveDarkMode, &dark, sizeof(dark));
}

void attachConsole()
{
    // Only a debugged process that could not attach to its parent's console goes on to open one.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || !IsDebuggerPresent())
        return;
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    engine::Engine::resyncOutputStreams();
}

void initializeCom()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeCom()
{
    CoUninitialize();
}

#else

void applySystemTheme(QWidget*)
{
}
void attachConsole()
{
}
void initializeCom()
{
}
void uninitializeCom()
{
}

#endif

} // namespace quillora::host

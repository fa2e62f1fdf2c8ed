/*
 * Reads the user's text size percentage from the Windows registry and turns it into a factor.
 */
#include "app/root/system_text_scale.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace quillora::app {

std::optional<double> readSystemTextScale()
{
#ifdef Q_OS_WIN
    const QSettings accessibility(u"HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"_s, QSettings::NativeFormat);
    bool ok = false;
    const int percent = accessibility.value(u"TextScaleFactor"_s).toInt(&ok);
    // A missing or non-numeric value leaves ok false and ends as none; 150 gives 1.5.
    if (ok && percent > 0)
        return percent / 100.0;
#endif
    return std::nullopt;
}

} // namespace quillora::app

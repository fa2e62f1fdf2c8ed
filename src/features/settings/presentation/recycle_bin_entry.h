#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillora::settings {

// How the settings page makes a school's recycle bin page, which it opens as a full page. The feature that owns
// the recycle bin registers it once at start-up; until then the card's button does nothing and is disabled.
using RecycleBinPageFactory = std::function<std::unique_ptr<QWidget>(const QString& schoolId)>;
void registerRecycleBinPage(RecycleBinPageFactory factory);
RecycleBinPageFactory recycleBinPageFactory();

} // namespace quillora::settings

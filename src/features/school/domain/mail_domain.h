#pragma once

#include <QString>

namespace quillora::school {

// What follows a school's short name in its staff and pupil e-mail addresses (".example.org"), a build setting.
QString mailDomainSuffix();

} // namespace quillora::school

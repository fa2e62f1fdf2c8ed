#pragma once

#include <string>

namespace quillora::backend {

// The one spelling of a typed code, phone or sign-in identifier that the rate limits, the claims and the look-ups
// all use, so that no other spelling of the same text counts as a new one: compatibility forms folded (full-width
// letters and digits, ligatures), every Unicode blank and invisible format character removed (no-break and
// ideographic spaces, the en and em spaces, zero-width characters), dashes and minus signs made "-", and letters
// in capitals. E-mail addresses keep their case here; they are compared in lower case by the accounts.
std::string foldedIdentifier(const std::string& typed);

} // namespace quillora::backend

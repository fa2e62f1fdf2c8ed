#pragma once

#include <string>

namespace quillora::backend {

// An SVG picture of the QR code of a text (for authenticator apps to scan an otpauth address).
std::string qrCodeSvg(const std::string& text);

} // namespace quillora::backend

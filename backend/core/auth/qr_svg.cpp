/*
 * Encodes text as a QR code and draws its dark modules as unit squares in one SVG path.
 */
#include "auth/qr_svg.h"

#include <qrencode.h>

#include <memory>

namespace quillora::backend {

std::string qrCodeSvg(const std::string& text)
{
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    // Encoding fails for text too long for a QR code, for example; the caller then gets an empty
    // string.
    if (!code)
        return {};
    constexpr int margin = 4;
    const int width = code->width;
    const std::string size = std::to_string(width + 2 * margin);
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + size + " " + size
        + R"(" shape-rendering="crispEdges"><rect width="100%" height="100%" fill="#fff"/><path fill="#000" d=")";
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The lowest bit marks a dark module; the one at 0,0 becomes "M4 4h1v1h-1z" after the
            // margin.
            if (code->data[y * width + x] & 1)
                svg += "M" + std::to_string(x + margin) + " " + std::to_string(y + margin) + "h1v1h-1z";
        }
    }
    return svg + R"("/></svg>)";
}

} // namespace quillora::backend

#pragma once

#include <QSize>

#include <optional>

class QWidget;

namespace quillora::adaptive {

enum class ScreenShape { mobile, wide };

inline constexpr int wideMinWidth = 600;
inline constexpr int wideMinHeight = 520;

// Narrow windows (less than 600 wide) get bottom sheets, stacked headers and the compact theme; the
// window's height plays no part in that.
inline bool isNarrowWidth(int width)
{
    return width < wideMinWidth;
}
bool isNarrow(const QWidget* context);

// Judges window sizes as the screens see them: wide means at least 600 wide and at least 520 high, where
// the height is the largest seen at the same width. A window that only gets shorter keeps its shape; a
// change of width judges the height afresh.
class ShapeRecord {
public:
    ScreenShape judge(QSize windowSize);

private:
    std::optional<int> m_width;
    std::optional<int> m_height;
};

} // namespace quillora::adaptive

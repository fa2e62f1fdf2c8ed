#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class QVBoxLayout;

namespace quillora::widgets {

class BrandBackdrop;
class LanguageMenuButton;
class ThemeToggleButton;

// The brand header at the top of narrow pages: the deep blue backdrop (white grid, intensity 0.9) under a row
// with the language menu (icon only) and the light/dark switch in white at the right and, below it, the
// header's child. Expanded it takes 0.4 of the window's height within 232 to 330; collapsed it is 106 high
// and shows only the row. Height changes animate over 260 ms, the child fades in and out over 200 ms; with
// animations off both jump. Everything is clipped to the sweep outline: square at the top, cut 25.3 above
// the bottom with the lower corners rounded to 32, so the page shows through below the edge.
//
// The two buttons only report the user's wishes; the page wires them to the language choice and theme.
class BrandHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedHeight = 106;
    static constexpr int expandedMinHeight = 232;
    static constexpr int expandedMaxHeight = 330;
    static constexpr double edgeInset = 25.3;
    static constexpr double cornerRadius = 32;

    explicit BrandHeader(QWidget* child, QWidget* parent = nullptr);

    // The header's height in a window of that height. A desktop window has no top inset to add.
    static int heightFor(int windowHeight, bool collapsed);
    // The outline everything is clipped to, for a header of that size.
    static QPainterPath sweepOutline(const QSizeF& size);

    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    // The height the header is on its way to (or at).
    int targetHeight() const;

    QWidget* child() const { return m_child; }
    LanguageMenuButton* languageMenu() const { return m_language; }
    ThemeToggleButton* themeToggle() const { return m_theme; }
    BrandBackdrop* backdrop() const { return m_backdrop; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followWindow();
    void updateHeight();
    void placeChild();
    void fadeChild(bool in);
    void settleChild();

    class ChildArea;

    QPointer<QWidget> m_window;
    BrandBackdrop* m_backdrop;
    QVBoxLayout* m_content;
    ChildArea* m_childArea;
    QWidget* m_child;
    LanguageMenuButton* m_language;
    ThemeToggleButton* m_theme;
    QVariantAnimation* m_height;
    QVariantAnimation* m_fade;
    bool m_collapsed = false;
    bool m_sized = false;
};

} // namespace quillora::widgets

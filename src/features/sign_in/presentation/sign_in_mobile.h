#pragma once

#include "features/sign_in/presentation/sign_in_controls.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillora::widgets {
class AdaptiveForm;
class AdaptiveTextField;
class BrandHeader;
} // namespace quillora::widgets

namespace quillora::sign_in {

class BusyButton;
class ErrorBox;
class FormTextField;
class RememberBox;
class ScreenControls;

// The sign-in screen on narrow or low windows: the brand header, the form card reaching up over its lower edge
// and the actions in a bar at the foot (pinned), or, with less than 400 pixels of height, one scrolling column
// without the header. The form card is the same widget in both arrangements, so what was typed stays.
class SignInMobile : public QWidget, public SignInLayout {
    Q_OBJECT
public:
    static constexpr int pinnedFromHeight = 400;

    explicit SignInMobile(SignInScreen& screen, QWidget* parent = nullptr);

    bool validate() override;
    void refresh() override;
    bool pinned() const { return m_pinned; }
    QWidget* formCard() const { return m_card; }
    widgets::BrandHeader* header() const { return m_header; }
    // Any height will do: below 400 the form scrolls.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool pinned);
    // Whether a field of the form has the keyboard focus.
    bool typing() const;
    // Whether the expanded header, the card and the actions do not all fit in the height.
    bool crowded() const;
    void updateHeader();

    SignInScreen& m_screen;
    widgets::AdaptiveForm* m_form;
    QVBoxLayout* m_page;
    widgets::BrandHeader* m_header;
    QScrollArea* m_scroll;
    QVBoxLayout* m_scrollColumn;
    ScreenControls* m_scrollControls;
    QWidget* m_card;
    widgets::AdaptiveTextField* m_identifier;
    QWidget* m_actions;
    SignInControls m_shown;
    bool m_pinned = true;
};

} // namespace quillora::sign_in

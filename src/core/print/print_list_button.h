#pragma once

#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

namespace quillora::print {

// An outlined button with an 18-pixel print icon, labelled "Print list" unless another label is given; pressing
// it runs the action; disabled when there is none.
class PrintListButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrintListButton(
        std::function<void()> action, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
};

} // namespace quillora::print

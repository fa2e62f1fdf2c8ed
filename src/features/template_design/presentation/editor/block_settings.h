#pragma once

#include "features/template_design/presentation/editor/settings_controls.h"
#include "quillora_domain/report_template/report_block.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillora::template_design {

// The content settings of one block, with the controls of its kind. Every change hands the owner a
// replacement block in which only that setting differs (the block's style always kept); the owner stores it
// and gives it back with setBlock, which lays the controls out again while text fields keep what is typed.
class BlockSettings : public QWidget {
    Q_OBJECT
public:
    BlockSettings(domain::templates::BlockPtr block, std::function<void(domain::templates::BlockPtr)> changed,
        QWidget* parent = nullptr);

    void setBlock(domain::templates::BlockPtr block);
    [[nodiscard]] const domain::templates::BlockPtr& block() const { return m_block; }

private:
    void rebuild();
    void report(domain::templates::BlockPtr next);
    void build(QVBoxLayout* layout);

    domain::templates::BlockPtr m_block;
    std::function<void(domain::templates::BlockPtr)> m_changed;
    KeptFields m_kept;
    QWidget* m_content = nullptr;
    bool m_titlesOpen = false;
};

} // namespace quillora::template_design

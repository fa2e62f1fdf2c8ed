#pragma once

#include "features/recycle_bin/presentation/bin_layout.h"

namespace quillora::recycle_bin {

// The bin on a wide window: one card, centred at most 960 wide, with a row per entry between thin dividers:
// the picture in a round badge, the texts, and the restore button at the right.
class RecycleBinWide final : public BinLayout {
    Q_OBJECT
public:
    explicit RecycleBinWide(QWidget* parent = nullptr);

protected:
    void build(QVBoxLayout* column, const BinLayoutProps& props) override;
};

} // namespace quillora::recycle_bin

#pragma once

#include "features/recycle_bin/presentation/bin_layout.h"

namespace quillora::recycle_bin {

// The bin on a narrow window: a card per entry, the picture and title on the first line, then the subtitle and
// details, and the restore button across the card.
class RecycleBinMobile final : public BinLayout {
    Q_OBJECT
public:
    explicit RecycleBinMobile(QWidget* parent = nullptr);

protected:
    void build(QVBoxLayout* column, const BinLayoutProps& props) override;
};

} // namespace quillora::recycle_bin

#pragma once

#include "features/home/presentation/top_bar.h"

#include <QWidget>

#include <memory>

namespace quillora::home {

// The frame of a school that is not verified yet: the top bar above the verification page (or the notice that
// the school awaits verification).
class VerificationFrame : public QWidget {
    Q_OBJECT
public:
    // The frame takes `page` as a child.
    VerificationFrame(TopBarInputs bar, std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* page,
        QWidget* parent = nullptr);

    TopBar* topBar() const { return m_topBar; }

private:
    TopBar* m_topBar;
};

} // namespace quillora::home

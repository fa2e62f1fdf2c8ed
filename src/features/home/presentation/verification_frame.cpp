/*
 * Stacks a top bar over a page without margins or spacing, passing the bar's inputs straight on to
 * TopBar.
 */
#include "features/home/presentation/verification_frame.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

VerificationFrame::VerificationFrame(
    TopBarInputs bar, std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_topBar(new TopBar(std::move(bar), std::move(texts), this))
{
    setObjectName(u"verification_frame"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    // The stretch of 1 gives the page the height left below the fixed bar.
    column->addWidget(page, 1);
}

} // namespace quillora::home

#pragma once

#include "features/reportcards/domain/card_choice.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {

// What the person chose in "Which cards?": the way and the text of its field (codes or numbers).
struct CardChoiceAnswer {
    CardChoice choice = CardChoice::wholeClass;
    QString text;
};

// Asks which cards to print or save: the whole class (`printable` cards), the ticked pupils (`ticked`; offered
// only when some are ticked, and then chosen first), pupils by code or cards by number. None when cancelled or
// dismissed.
QCoro::Task<std::optional<CardChoiceAnswer>> askWhichCards(QWidget* context, int printable, int ticked);

} // namespace quillora::reportcards

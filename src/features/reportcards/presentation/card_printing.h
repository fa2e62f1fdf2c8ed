#pragma once

#include "features/reportcards/data/class_cards.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace quillora::reportcards {

// The cards to hand to the print dialog: the pupils' cards of one class, and the dialog's document name.
struct CardPrint {
    QString schoolId;
    ReportPeriod period = ReportPeriod::term;
    QStringList studentIds;
    QString termId;
    PrintOptions options;
    QString jobName;
};

// Reads the school's document language, asks for the language among those it allows and opens the print dialog
// with the cards drawn in it. Answers false when the user cancels or the screen has gone; errors rise.
QCoro::Task<bool> printCards(QWidget* screen, CardPrint cards);

} // namespace quillora::reportcards

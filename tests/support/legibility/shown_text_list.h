#pragma once

#include "support/legibility/legibility.h"

#include <QStringList>

class QWidget;

namespace quillora::testing {

// The texts a reader sees in `root`: the text of every shown label, button, tab, field (its placeholder while
// empty), drop-down, chip and table cell, with the widget's object path, as "<path>: <text>".
QStringList shownTextList(QWidget* root);

// What a page switched to another language while open (`switched`) shows otherwise than the same page built in
// that language (`built`): "stays: <path>: <text>" for each text only the switched page shows (a text left in
// the former language), "missing: <path>: <text>" for each text only the built page shows. Empty when both show
// the same texts, whatever their order.
QStringList switchedTextDifferences(QWidget* switched, QWidget* built);

} // namespace quillora::testing

// Fails the running test when the page switched while open shows otherwise than the page built in its language.
#define QUILLORA_VERIFY_SAME_TEXTS(switched, built, where)                                                             \
    do {                                                                                                               \
        const QStringList textDifferences_ = quillora::testing::switchedTextDifferences(switched, built);              \
        quillora::testing::keepRealWindow(switched, QString(where) + QStringLiteral(" switched"));                     \
        QVERIFY2(textDifferences_.isEmpty(),                                                                           \
            qPrintable(QString(where) + QStringLiteral(": after the language switch\n  ")                              \
                + textDifferences_.join(QStringLiteral("\n  "))));                                                     \
    } while (false)

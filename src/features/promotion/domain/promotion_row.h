#pragma once

#include "quillora_domain/promotion/promotion.h"

#include <QString>

namespace quillora::promotion {

using domain::promotion::PromotionOutcome;

// One pupil's proposal at the end of the year.
struct PromotionRow {
    QString studentId;
    QString name; // first and last name, trimmed
    double average = 0; // the year's general average, out of 20
    PromotionOutcome outcome = PromotionOutcome::repeat;
    QString levelId; // the class's level when computed; empty when not found
    bool approved = false; // this year's decision is approved

    friend bool operator==(const PromotionRow&, const PromotionRow&) = default;
};

// A class of the school by name, as the class picker offers it.
struct PromotionClass {
    QString id;
    QString name;
    friend bool operator==(const PromotionClass&, const PromotionClass&) = default;
};

} // namespace quillora::promotion

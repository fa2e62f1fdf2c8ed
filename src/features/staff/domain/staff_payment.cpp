/*
 * Filters and sums payments by exact status and writes amounts as whole units, either plain or
 * grouped for reading.
 */
#include "features/staff/domain/staff_payment.h"

#include <cmath>

namespace quillora::staff {

PaymentTotal totalOf(const QList<StaffPayment>& payments, const QString& status)
{
    PaymentTotal total;
    for (const StaffPayment& payment : payments) {
        if (payment.status != status)
            continue;
        ++total.count;
        total.amount += payment.amount;
    }
    return total;
}

QList<StaffPayment> withStatus(const QList<StaffPayment>& payments, const QString& status)
{
    QList<StaffPayment> kept;
    for (const StaffPayment& payment : payments) {
        if (payment.status == status)
            kept << payment;
    }
    return kept;
}

QString plainAmount(double amount)
{
    return QString::number(static_cast<qint64>(std::llround(amount)));
}

QString moneyText(double amount)
{
    const qint64 whole = std::llround(amount);
    // The sign is taken off first so that only digits are counted; otherwise -123 would read
    // "-,123".
    const QString digits = QString::number(whole < 0 ? -whole : whole);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for 1234567 that is
        // before index 1 (six left) and index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return whole < 0 ? QLatin1Char('-') + grouped : grouped;
}

} // namespace quillora::staff

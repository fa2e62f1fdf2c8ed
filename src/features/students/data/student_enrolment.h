#pragma once

#include "features/students/data/student_repository.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillora::product {
class ProductServiceClient;
}

namespace quillora::students {

// A new pupil as the enrolment form gives them.
struct NewStudent {
    QString schoolId;
    QString firstName;
    QString lastName;
    QString gender;
    std::optional<QString> dateOfBirth;
    std::optional<QString> subClassId;
    std::optional<QString> guardianName;
    std::optional<QString> guardianPhone;
    std::optional<QString> guardianEmail;
    StudentOrigin origin;
};

// What an enrolment gives back: the new pupil's id, the code the server gave them once it has reached the device
// (none before), and how many parent accounts were connected.
struct Enrolment {
    QString studentId;
    std::optional<QString> studentCode;
    int linkedParents = 0;
};

// A new pupil's enrolment as one operation: the row is written on the device; when the form named a guardian's
// phone or e-mail, the parents who signed up with them are connected once the server holds the row (the service
// links only pupils it knows); then the pupil's code is read back. Connecting is given up, and the pupil kept, when
// there is no service or no signed-in token, when the server is not reached, refuses, or the whole takes longer
// than `linkLimit`.
class StudentEnrolment {
public:
    // The signed-in user's access token now; none when signed out.
    using TokenReader = std::function<std::optional<QString>()>;
    // Run once the row is written, before the wait for the upload (the enrolment page stores the chosen photo).
    using AfterSave = std::function<QCoro::Task<>(QString studentId)>;

    // How long connecting a new pupil to parent accounts may take in all.
    static constexpr std::chrono::milliseconds kLinkLimit {15000};

    StudentEnrolment(std::shared_ptr<const StudentRepository> repository,
        std::shared_ptr<product::ProductServiceClient> service, TokenReader token,
        std::chrono::milliseconds linkLimit = kLinkLimit);

    // Database errors of the write rise; nothing after the write does.
    [[nodiscard]] QCoro::Task<Enrolment> enrol(NewStudent student, AfterSave afterSave = {}) const;

private:
    QCoro::Task<int> connectParents(QString studentId, QString schoolId, QString email, QString phone) const;

    std::shared_ptr<const StudentRepository> m_repository;
    std::shared_ptr<product::ProductServiceClient> m_service;
    TokenReader m_token;
    std::chrono::milliseconds m_linkLimit;
};

// The code the server gave the pupil, as the device holds it; none while it has not arrived.
[[nodiscard]] QCoro::Task<std::optional<QString>> studentCodeOf(QString studentId);

} // namespace quillora::students

/*
 * Starts a server in-process, fills it with two schools and their accounts, and hands out clients
 * and library repositories signed in as any of those accounts. The constructor does all the
 * seeding, so client() and repository() can be called as soon as a LibraryServer exists. Every
 * call signs in again with a separate in-memory session, so several users can act side by side
 * against the same data. Two free functions draw a PDF and a PNG in memory, which gives tests real
 * file contents to upload without files on disk.
 */
#pragma once

#include "support/backend_fixture.h"

#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "features/library/data/library_repository.h"

#include "server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

namespace library_test {

using namespace Qt::StringLiterals;

// School S (principal, teacher, class master, a pupil) and school T (its principal), on a server in-process.
struct LibraryServer {
    std::unique_ptr<quillora::backend::testing::BackendFixture> server
        = std::make_unique<quillora::backend::testing::BackendFixture>();

    LibraryServer()
    {
        std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'School'), ('T', 'Other');";
        int n = 0;
        // Each name becomes an account, a person and one active role. "teacher" gives person
        // 'p-teacher' with role teacher in school S, whereas "intruder" gives 'p-intruder' with
        // role principal in school T.
        for (const std::string who : {"principal", "teacher", "class_master", "intruder"}) {
            // The account must exist before the SQL text is built, because the person row stores
            // the uid taken from its session.
            const QJsonObject session = server->signUp(who + "@library.test");
            const std::string school = who == "intruder" ? "T" : "S";
            const std::string role = who == "intruder" ? "principal" : who;
            sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + who + "', '"
                + quillora::backend::testing::BackendFixture::uid(session) + "', '" + who + "');"
                + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
                + std::to_string(++n) + "', '" + school + "', 'p-" + who + "', '" + role + "', 1);";
        }
        // The pupil is linked through a student row and gets neither a person nor a
        // role_assignment row.
        const QJsonObject pupil = server->signUp("pupil@library.test");
        sql += "INSERT INTO student (id, school_id, first_name, last_name, auth_user_id) VALUES ('st', 'S', 'Pat', "
               "'Ngo', '"
            + quillora::backend::testing::BackendFixture::uid(pupil) + "');";
        server->sql(sql);
    }

    // A client signed in as `who`, with its own in-memory session.
    std::shared_ptr<quillora::session::BackendClient> client(const QString& who) const
    {
        // Automatic token refresh is turned off, so no background renewal runs during a test.
        auto made = std::make_shared<quillora::session::BackendClient>(
            quillora::session::BackendConfig {
                QUrl(QString::fromStdString(server->backend().baseUrl())), QString::fromStdString(server->publicKey())},
            std::make_shared<quillora::session::InMemorySessionStore>(),
            quillora::session::AuthOptions {.autoRefreshToken = false});
        quillora::async::runTask(made->initialize());
        quillora::async::runTask(made->auth().signInWithPassword(who + u"@library.test"_s, u"secret-pass"_s));
        return made;
    }

    // An empty clock is passed on as it is; a test that needs fixed times supplies its own.
    std::shared_ptr<const quillora::library::LibraryRepository> repository(
        const QString& who, quillora::library::LibraryRepository::Clock clock = {}) const
    {
        return std::make_shared<const quillora::library::LibraryRepository>(client(who), std::move(clock));
    }
};

// A one-page PDF with a heading, as a teacher would upload.
inline QByteArray samplePdf(const QString& heading)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed first and then the writer, which
        // completes the PDF in the buffer before the bytes are returned.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one drawing unit is one point, so the rectangles below are in
        // points.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(QRect(40, 40, 500, 80), heading);
        painter.fillRect(QRect(40, 140, 400, 12), QColor(0x1E, 0x88, 0xE5));
    }
    return bytes;
}

// A picture of stripes, PNG.
inline QByteArray samplePicture()
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    // Eight stripes of 80 pixels fill the 640 pixel width, with hues from 0 to 280 in steps of 40,
    // so no two stripes share a colour.
    for (int i = 0; i < 8; ++i)
        painter.fillRect(QRect(i * 80, 0, 80, 400), QColor::fromHsv(i * 40, 160, 220));
    // Painting has to end before the image is saved, while the painter is still in scope.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace library_test

/*
 * Lets the user choose, preview and drop a pupil's picture, and stores it only when attach is
 * called. pickPhoto passes a path to pickFile, which checks the content and keeps the file's bytes
 * in m_chosen; rebuild then derives the picture and the buttons from that state. attach hands the
 * same bytes to the repository, so it needs the id of a pupil who already exists.
 */
#include "features/students/presentation/student_photo_field.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/media/image_processing.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/presentation/student_avatar.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

// The circle's radius in pixels. The chosen picture and the placeholder are both 2 * 48 = 96 wide
// and high, so swapping one for the other does not shift the form.
constexpr int kRadius = 48;

// The chosen picture, cut to the circle.
QLabel* chosenPicture(const QByteArray& bytes, QWidget* parent)
{
    const QImage image = QImage::fromData(bytes);
    QPixmap round(2 * kRadius, 2 * kRadius);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(round.rect()));
    painter.setClipPath(clip);
    // The shorter side is scaled to 96 and the longer one overflows, so the circle is filled
    // without distortion. A 400 x 200 image becomes 192 x 96 and is drawn at x = (96 - 192) / 2 =
    // -48, with its left and right ends cut off.
    const QSize scaled = image.size().scaled(round.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRect((round.width() - scaled.width()) / 2, (round.height() - scaled.height()) / 2,
                          scaled.width(), scaled.height()),
        image);
    // Painting has to end before the label takes the pixmap, since a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    auto* label = new QLabel(parent);
    label->setObjectName(u"chosenPhoto"_s);
    label->setFixedSize(round.size());
    label->setPixmap(round);
    return label;
}

QWidget* neutralCircle(QWidget* parent)
{
    auto* circle = new QWidget(parent);
    circle->setObjectName(u"photoPlaceholder"_s);
    circle->setFixedSize(2 * kRadius, 2 * kRadius);
    // A border radius of half the side turns the square into a circle. The #photoPlaceholder
    // selector keeps the style away from the icon inside.
    circle->setStyleSheet(u"#photoPlaceholder { background: %1; border-radius: %2px; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainerHighest).name(), QString::number(kRadius)));
    auto* layout = new QVBoxLayout(circle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new widgets::IconView(u"person_outline"_s, kRadius), 0, Qt::AlignCenter);
    return circle;
}

// Rethrows the stored exception to get at its message; one not derived from std::exception gives
// an empty text. `error` must not be null, as std::rethrow_exception requires.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return {};
    }
}

} // namespace

StudentPhotoField::StudentPhotoField(std::optional<media::MediaRef> existing, QWidget* parent)
    : QWidget(parent)
    , m_existing(std::move(existing))
{
    setObjectName(u"studentPhotoField"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_row = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    auto* title = new QLabel(texts.studentPhotoTitle(), this);
    title->setObjectName(u"photoTitle"_s);
    auto* hint = new QLabel(texts.studentPhotoHint(), this);
    hint->setWordWrap(true);
    m_pick = new QPushButton(this);
    m_pick->setObjectName(u"pickPhoto"_s);
    m_remove = new QPushButton(texts.studentPhotoRemove(), this);
    m_remove->setObjectName(u"removePhoto"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pick);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    side->addWidget(title);
    side->addWidget(hint);
    side->addLayout(buttons);
    m_row->addLayout(side, 1);
    connect(m_pick, &QPushButton::clicked, this, &StudentPhotoField::pickPhoto);
    // Forgets only the picture chosen here. m_existing is untouched, so a stored photo comes back
    // into view.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_chosen.reset();
        rebuild();
    });
    rebuild();
}

void StudentPhotoField::setNames(const QString& firstName, const QString& lastName)
{
    const QString initials = (firstName.trimmed().left(1) + lastName.trimmed().left(1)).toUpper();
    // Spares a rebuild while the initials stay the same: "ann" and "lee" give "AL", and so do
    // "anna" and "lee".
    if (initials == m_initials)
        return;
    m_initials = initials;
    rebuild();
}

void StudentPhotoField::setSaving(bool saving)
{
    m_pick->setEnabled(!saving);
    m_remove->setEnabled(!saving);
}

void StudentPhotoField::pickPhoto()
{
    const QString path = QFileDialog::getOpenFileName(this, {}, {}, u"Images (*.png *.jpg *.jpeg *.webp)"_s);
    // A cancelled dialog returns an empty path, which leaves the earlier choice as it was.
    if (!path.isEmpty())
        pickFile(path);
}

void StudentPhotoField::pickFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        widgets::showTransientMessage(this, widgets::uiTexts().studentPhotoUploadFailed(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The content decides, whatever the file's name says.
    if (!media::ImageProcessing::probe(bytes)) {
        widgets::showTransientMessage(this, widgets::uiTexts().schoolBrandingNotAnImage());
        return;
    }
    m_chosen = bytes;
    rebuild();
}

QCoro::Task<> StudentPhotoField::attach(const StudentPhotoRepository& repository, QString schoolId, QString studentId)
{
    if (!m_chosen)
        co_return;
    // The form may be closed while setPhoto is awaited. The guard is then null and the failure
    // message is skipped, as there is no widget left to show it on.
    const QPointer<StudentPhotoField> self(this);
    std::exception_ptr failure;
    try {
        co_await repository.setPhoto(schoolId, *m_chosen, studentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        widgets::showTransientMessage(self, widgets::uiTexts().studentPhotoSaveFailed(errorText(failure)));
}

void StudentPhotoField::rebuild()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_pick->setText(m_chosen ? texts.studentPhotoChange() : texts.studentPhotoAdd());
    m_remove->setVisible(m_chosen.has_value());
    // The old picture is destroyed once control returns to the event loop, which also takes it out
    // of the layout; the new one goes in at index 0, left of the texts. The first call, from the
    // constructor, finds no picture to drop.
    if (m_picture)
        m_picture->deleteLater();
    QWidget* picture = nullptr;
    if (m_chosen)
        picture = chosenPicture(*m_chosen, this);
    else if (m_existing)
        picture = new StudentAvatar(m_initials, m_existing, kRadius, this);
    else
        picture = neutralCircle(this);
    m_picture = picture;
    m_row->insertWidget(0, picture, 0, Qt::AlignTop);
}

} // namespace quillora::students

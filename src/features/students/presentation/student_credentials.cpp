/*
 * Shows a pupil's sign-up details, prints them and offers them in a sheet after enrolment. The
 * block lays out its parts once, in its constructor, from the details it is given; just the school
 * code changes later, when the letterhead provider delivers. Printing does not read the block: it
 * takes its own copy of the details, and the school print code supplies the language, letterhead
 * and name. The sheet joins both, with the block as its content and a button that starts the
 * printing with the same values.
 */
#include "features/students/presentation/student_credentials.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/school/presentation/letterhead_provider.h"
#include "features/school/presentation/school_print.h"
#include "features/students/data/student_credentials_pdf.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

// Status colours of the guardian part, the same in both themes.
const QColor connectedColour(0x2E, 0x7D, 0x32);
const QColor waitingColour(0xEF, 0x6C, 0x00);

// Lays label and value pairs in a grid of two columns. The labels belong to the parent widget, but
// the grid has no owner until the caller adds layout() to another layout, which each user here
// must do; the helper itself can then go out of scope.
class DetailRows {
public:
    explicit DetailRows(QWidget* parent)
        : m_parent(parent)
        , m_grid(new QGridLayout)
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(8);
        m_grid->setVerticalSpacing(6);
        m_grid->setColumnMinimumWidth(0, 130);
        m_grid->setColumnStretch(1, 1);
    }

    QGridLayout* layout() const { return m_grid; }

    // Adds one row and returns the label of its value, so that a caller can change the text later.
    // A missing value still makes a row, with whatever signUpValue gives for nothing.
    QLabel* add(const QString& label, const std::optional<QString>& value)
    {
        auto* name = widgets::makeLabel(label, theme::TextStyle::bodySmall, m_parent);
        name->setObjectName(u"credentialsLabel"_s);
        name->setFixedWidth(130);
        name->setWordWrap(true);
        widgets::setTone(name, widgets::Tone::muted);
        auto* shown = widgets::makeLabel(signUpValue(value), theme::TextStyle::bodyMedium, m_parent);
        shown->setObjectName(u"credentialsValue"_s);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(true);
        QFont font = shown->font();
        font.setWeight(QFont::DemiBold);
        shown->setFont(font);
        m_grid->addWidget(name, m_row, 0, Qt::AlignTop);
        m_grid->addWidget(shown, m_row, 1, Qt::AlignTop);
        ++m_row;
        return shown;
    }

private:
    QWidget* m_parent;
    QGridLayout* m_grid;
    int m_row = 0;
};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::titleSmall, parent);
    label->setObjectName(u"credentialsHeading"_s);
    return label;
}

QLabel* note(const QString& text, const QString& name, widgets::Tone tone, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodySmall, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    widgets::setTone(label, tone);
    return label;
}

QWidget* status(const QString& icon, const QString& text, const QColor& colour, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(u"credentialsStatus"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new widgets::IconView(icon, 18, colour, line));
    auto* label = widgets::makeLabel(text, theme::TextStyle::labelLarge, line);
    label->setObjectName(u"credentialsStatusText"_s);
    widgets::setBold(label);
    label->setStyleSheet(u"QLabel { color: %1; }"_s.arg(colour.name()));
    row->addWidget(label);
    row->addStretch(1);
    return line;
}

} // namespace

StudentCredentialsBlock::StudentCredentialsBlock(StudentSignUpDetails details, QWidget* parent)
    : QWidget(parent)
    , m_details(std::move(details))
{
    setObjectName(u"studentCredentialsBlock"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(heading(texts.studentCredentialsForStudent(), this));
    DetailRows student(this);
    // Kept so that the letterhead watch below can fill it in; the row exists first with no value.
    m_schoolCode = student.add(texts.staffRecordSchoolCode(), std::nullopt);
    student.add(texts.studentCredentialsStudentCode(), m_details.studentCode);
    student.add(texts.studentCredentialsDob(), m_details.dateOfBirth);
    column->addLayout(student.layout());

    column->addSpacing(8);
    column->addWidget(heading(texts.studentCredentialsForParent(), this));
    switch (guardianCaseOf(m_details)) {
    case GuardianCase::connected: {
        column->addWidget(status(u"link"_s, texts.studentCredentialsParentConnected(), connectedColour, this));
        DetailRows rows(this);
        // Each account adds two rows, or three with a parent code: two accounts of which one has a
        // code give five rows.
        for (const GuardianConnection& connection : m_details.connections) {
            rows.add(texts.studentCredentialsGuardian(), connection.fullName);
            rows.add(texts.studentCredentialsSignsInWith(), connection.email);
            // An absent code and one of blanks alone are treated alike: no row.
            if (!connection.parentCode.value_or(QString()).trimmed().isEmpty())
                rows.add(texts.studentCredentialsParentCode(), connection.parentCode);
        }
        column->addLayout(rows.layout());
        column->addWidget(note(
            texts.studentCredentialsParentConnectedBody(), u"credentialsGuardianNote"_s, widgets::Tone::muted, this));
        break;
    }
    case GuardianCase::notConnectedYet: {
        column->addWidget(status(u"link_off"_s, texts.studentCredentialsParentNotConnected(), waitingColour, this));
        DetailRows rows(this);
        // These three rows appear even when a value is missing, so the office sees which contact
        // is not recorded.
        rows.add(texts.studentCredentialsGuardian(), m_details.guardianName);
        rows.add(texts.studentCredentialsParentSignUpWith(), m_details.guardianEmail);
        rows.add(texts.studentCredentialsGuardianPhone(), m_details.guardianPhone);
        column->addLayout(rows.layout());
        column->addWidget(
            note(texts.studentCredentialsParentAutoBody(), u"credentialsGuardianNote"_s, widgets::Tone::muted, this));
        break;
    }
    case GuardianCase::noContact:
        column->addWidget(
            note(texts.studentCredentialsParentNoContact(), u"credentialsGuardianNote"_s, widgets::Tone::error, this));
        break;
    }

    column->addSpacing(8);
    // Tested apart from the guardian case: a parent may be connected while the student code is
    // still unknown.
    if (hasStudentCode(m_details))
        column->addWidget(
            note(texts.studentCredentialsNoPassword(), u"credentialsClosing"_s, widgets::Tone::muted, this));
    else
        column->addWidget(
            note(texts.studentCredentialsCodePending(), u"credentialsClosing"_s, widgets::Tone::error, this));

    // An error also hides a letterhead that loaded earlier. The pointer refers into the delivered
    // state, so the code is read from it here and the pointer is not kept.
    state::watch(this, school::letterheadProvider, [this](const state::AsyncValue<print::SchoolLetterhead>& head) {
        const print::SchoolLetterhead* letterhead = head.hasError() ? nullptr : head.valueOrNull();
        m_schoolCode->setText(signUpValue(letterhead ? std::optional(letterhead->schoolCode) : std::nullopt));
    });
}

// Reads back the label, so the result is the text on screen and not a raw code.
QString StudentCredentialsBlock::schoolCode() const
{
    return m_schoolCode->text();
}

// Starts no coroutine of its own: it hands back the task of printSchoolPdf. The details and the
// name are moved into the builder, which therefore does not depend on this function's arguments
// after it returns.
QCoro::Task<> printStudentCredentials(QWidget* context, StudentSignUpDetails details, QString fullName)
{
    auto pdf = [details = std::move(details), fullName = std::move(fullName)](
                   auto catalogue, print::SchoolLetterhead letterhead, QString printedBy) {
        // The builder is not mutable, so its captured details and name are passed as constants and
        // stay intact, while the arguments that arrive with the call are moved on.
        return studentCredentialsPdf(
            details, fullName, std::move(catalogue), std::move(letterhead), std::move(printedBy));
    };
    return school::printSchoolPdf(context, std::move(pdf), widgets::uiTexts().studentCredentialsPrintFailed());
}

QCoro::Task<> showStudentEnrolledSheet(QWidget* context, EnrolledStudent student)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString title = texts.studentRecordTitle();
    auto content = [details = student.details](
                       widgets::AppSheet& sheet) -> QWidget* { return new StudentCredentialsBlock(details, &sheet); };
    // Captures the whole student by value, and the click handler takes a further copy, so a print
    // that is running does not lean on this coroutine's frame.
    auto actions = [student](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* print = widgets::makeButton(&widgets::UiTexts::printAction, widgets::ButtonVariant::outlined, &sheet);
        print->setObjectName(u"credentialsPrint"_s);
        print->setIcon(theme::Icon::icon(u"print"_s, theme::ColorRole::primary));
        QObject::connect(print, &QPushButton::clicked, print, [print, student] {
            async::run(printStudentCredentials(print, student.details, student.fullName), u"sign-up details"_s);
        });
        auto* done = widgets::makeButton(&widgets::UiTexts::commonDone, widgets::ButtonVariant::filled, &sheet);
        done->setObjectName(u"credentialsDone"_s);
        // Ends the sheet, which lets the wait below complete.
        QObject::connect(done, &QPushButton::clicked, &sheet, [sheet = &sheet] { sheet->finish(true); });
        return {print, done};
    };
    co_await widgets::showAppSheet(context, title, content, actions);
}

} // namespace quillora::students

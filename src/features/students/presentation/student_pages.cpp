/*
 * Keeps three process-wide slots, each a function-local static created empty on first use, so
 * registering at start-up does not depend on the order in which other globals are initialised. A
 * second registration replaces the first. The getters return copies, so a caller holding one keeps
 * the function it got.
 */
#include "features/students/presentation/student_pages.h"

namespace quillora::students {

namespace {

StudentDetailPageFactory& detailFactory()
{
    static StudentDetailPageFactory factory;
    return factory;
}

AddStudentPageFactory& addFactory()
{
    static AddStudentPageFactory factory;
    return factory;
}

SubjectChoiceSheetOpener& choiceOpener()
{
    static SubjectChoiceSheetOpener opener;
    return opener;
}

} // namespace

void registerStudentDetailPage(StudentDetailPageFactory factory)
{
    detailFactory() = std::move(factory);
}

void registerAddStudentPage(AddStudentPageFactory factory)
{
    addFactory() = std::move(factory);
}

void registerSubjectChoiceSheet(SubjectChoiceSheetOpener opener)
{
    choiceOpener() = std::move(opener);
}

StudentDetailPageFactory studentDetailPageFactory()
{
    return detailFactory();
}

AddStudentPageFactory addStudentPageFactory()
{
    return addFactory();
}

SubjectChoiceSheetOpener subjectChoiceSheetOpener()
{
    return choiceOpener();
}

} // namespace quillora::students

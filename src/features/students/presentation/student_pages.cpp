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

} // namespace

void registerStudentDetailPage(StudentDetailPageFactory factory)
{
    detailFactory() = std::move(factory);
}

void registerAddStudentPage(AddStudentPageFactory factory)
{
    addFactory() = std::move(factory);
}

StudentDetailPageFactory studentDetailPageFactory()
{
    return detailFactory();
}

AddStudentPageFactory addStudentPageFactory()
{
    return addFactory();
}

} // namespace quillora::students

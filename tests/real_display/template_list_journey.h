#pragma once

#include "real_session.h"

#include "features/template_design/presentation/list/report_templates_page.h"

#include <chrono>

namespace quillora::testing {

// Opens the report templates section in both and waits for the reference's list; null when it does not show.
inline template_design::ReportTemplatesPage* openTemplateList(RealSession& session)
{
    using namespace std::chrono_literals;
    // The program may log its turn to a section late on a busy machine: the pictures of the test tell.
    if (!session.open(home::AppSection::reportTemplates))
        qInfo("the program did not log the report templates section within 10 s");
    template_design::ReportTemplatesPage* page = nullptr;
    RealSession::within(30s, [&] {
        return (page = session.visible<template_design::ReportTemplatesPage>(QStringLiteral("reportTemplatesPage")))
            != nullptr;
    });
    return page;
}

} // namespace quillora::testing

#pragma once

#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::template_design {

namespace tpl = domain::templates;

// The names of the template vocabulary in the catalogue's language (both joined by the bilingual catalogue,
// a text whose two sides are equal once), and the icon of each block kind. Pure functions of a catalogue and a
// value.
class TemplateLabels {
public:
    using Catalogue = l10n::AppLocalizations;

    // A stat block is named after its figure, a grid row after its number of cells ("Grid row (3)").
    static QString block(const Catalogue& catalogue, const tpl::ReportBlock& block);
    // The icon font's name of the block kind's icon.
    static QString icon(const tpl::ReportBlock& block);

    // One group of the editor's palette: its title and its new blocks, in order.
    struct Group {
        std::function<QString(const Catalogue&)> title;
        std::vector<tpl::BlockPtr> blocks;
    };
    // Sections, Layout, Panels and Calculated values; the same blocks on every call.
    static const std::vector<Group>& groups();

    static QString column(const Catalogue& catalogue, tpl::ResultColumn column);
    static QString period(const Catalogue& catalogue, tpl::ReportPeriod period);
    static QString signer(const Catalogue& catalogue, tpl::Signer signer);
    static QString remark(const Catalogue& catalogue, tpl::RemarkBy author);
    static QString conduct(const Catalogue& catalogue, tpl::ConductItem item);
    static QString strip(const Catalogue& catalogue, tpl::StripItem item);
    static QString studentField(const Catalogue& catalogue, tpl::StudentField field);
    static QString stat(const Catalogue& catalogue, tpl::StatItem item);
};

} // namespace quillora::template_design

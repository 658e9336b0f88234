// The command-bar layout reader: any text is applied or refused (the bar then
// unchanged); an applied layout writes a text that applies to a fresh bar and
// writes the same text again.
#include "fuzz/fuzz_support.h"
#include "platform/bar/bar_layout.h"
#include "platform/bar/command_bar.h"

using namespace kz::bar;

namespace {

// The seed layout's tools (ID_Unknown is left out on purpose), two menus and
// three bands, one of them a menu bar.
void compose(CommandBar &bar)
{
    for (const char *id : {"ID_Open", "ID_Save", "ID_Print", "ID_Bold", "ID_About"})
        bar.addTool(id, ToolKind::Button);
    bar.addTool("ID_File", ToolKind::Menu)->setMenuEntries({"ID_Open", "ID_Save", separatorEntry(), "ID_Print"});
    bar.addTool("ID_Help", ToolKind::Menu)->setMenuEntries({"ID_About"});
    bar.addBand("Menu", true)->setEntries({"ID_File", "ID_Help"});
    bar.addBand("General")->setEntries({"ID_Print", separatorEntry(), "ID_Open"});
    bar.addBand("Format")->setEntries({"ID_Bold"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    CommandBar bar;
    compose(bar);
    const QByteArray before = layoutText(bar);
    if (!applyLayoutText(bar, text)) {
        KZ_FUZZ_CHECK(layoutText(bar) == before);
        return 0;
    }
    const QByteArray applied = layoutText(bar);
    CommandBar fresh;
    compose(fresh);
    KZ_FUZZ_CHECK(applyLayoutText(fresh, applied));
    KZ_FUZZ_CHECK(layoutText(fresh) == applied);
    return 0;
}

// The command-bar layout reader: any text is applied or refused (the bar then
// unchanged); an applied layout writes a text that applies to a fresh bar and
// writes the same text again.
#include "fuzz/fuzz_support.h"
#include "platform/bar/bar_layout.h"
#include "platform/bar/command_bar.h"

using namespace kz::bar;

namespace {

void compose(CommandBar &bar)
{
    for (const char *id : {"ID_Save", "ID_Open", "ID_Print"})
        bar.addTool(id, ToolKind::Button);
    bar.addTool("ID_File", ToolKind::Menu)->setMenuEntries({"ID_Open", "ID_Save", separatorEntry(), "ID_Print"});
    bar.addBand("Menu", true)->setEntries({"ID_File"});
    bar.addBand("General")->setEntries({"ID_Open", separatorEntry(), "ID_Save"});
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

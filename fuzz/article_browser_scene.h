#pragma once
// What the article browser needs of the program around it in a fuzz target:
// the French messages, prompts answered by script (cleared before each
// input), no pause before a database in use is tried again, the scratch
// folder as database folder 1, and a user.
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/pricedb/article_browser_core.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/messages.h"

namespace kz::fuzz {

inline ScriptedPrompts &articleBrowserScene()
{
    loadMessages();
    static ScopedScriptedPrompts prompts;
    ArticleBrowserCore::waitBeforeRetry = [] {};
    if (PathTable.size() < 11)
        PathTable.resize(11);
    PathTable[1] = scratchFolder();
    CurrentUser = QStringLiteral("DUPONT");
    prompts->clear();
    return *prompts;
}

} // namespace kz::fuzz

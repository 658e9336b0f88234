// article_edit_peer: the other user of a price database in the tests of the
// article browser's write-back (two processes on one database).
//
//   article_edit_peer <database> describe|time|raise <rounds>
//       opens the database as the article browser does in edit mode, prints
//       "ready" (or "refused <messages>" and ends) and waits for a line on
//       its standard input; then types the rounds into its grid (the
//       descriptions, the work times, or a raise of the prices by 1) and
//       prints "done <written> <refused>" followed by "|<message>=<count>"
//       for each message of a refused write.
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/pricedb/article_edit_rounds_test_support.h"
#include "tests/support/language_file.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

using namespace kz;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::cerr << "usage: article_edit_peer <database> describe|time|raise <rounds>" << std::endl;
        return 2;
    }
    loadLanguageFileForTests();
    DecimalSeparator = QStringLiteral(",");
    CurrentUser = QStringLiteral("PEER");
    ArticleBrowserCore::waitBeforeRetry = [] {};
    ArticleBrowserCore core;
    {
        ScopedScriptedPrompts prompts;
        if (!openForEditing(core, arguments[1])) {
            std::cout << "refused " << prompts->messageTexts().join(QLatin1Char('|')).toStdString() << std::endl;
            return 0;
        }
    }
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const int rounds = arguments[3].toInt();
    const QString mode = arguments[2];
    const EditRounds done = mode == QLatin1String("describe") ? describeRounds(core, rounds)
                            : mode == QLatin1String("time")   ? timeRounds(core, rounds)
                                                              : raiseRounds(core, rounds);
    core.close();
    std::cout << "done " << done.line().toStdString() << std::endl;
    return 0;
}

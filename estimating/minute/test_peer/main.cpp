// bulk_run_peer: the other user of a price database in the test of a bulk
// modification run beside a browser edit (two processes).
//
//   bulk_run_peer run <database> <request>
//       runs the request over the database as the article browser's request
//       tool does; after the first article it prints "ready" and waits for a
//       line on its standard input, then goes on. Prints "done <changed>",
//       or "refused|failed <engine number> <message>".
//   bulk_run_peer edit <database> <description> <price>
//       opens the database as the article browser does, writes the price of
//       the article of that description in edit mode, prints "ready" (or
//       "refused <messages>" and ends) and waits for a line on its standard
//       input before it closes the database. Then prints "done".
#include "common/folders.h"
#include "common/scripted_prompts.h"
#include "common/separators.h"
#include "common/pricedb/article_browser_core.h"
#include "estimating/minute/modification_run.h"
#include "tests/support/language_file.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

using namespace kz;

namespace {

void waitForTheTest()
{
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

class PausingDisplay : public ModificationRunDisplay
{
public:
    void showTask(const QString &) override {}
    void showExamined(int) override {}
    void showClauseCount(int, int count) override { changed = count; }
    // Asked after each article: the first one holds the run.
    bool stopRequested() override
    {
        if (!m_paused) {
            m_paused = true;
            waitForTheTest();
        }
        return false;
    }
    int changed = 0;

private:
    bool m_paused = false;
};

int runRequest(const QString &path, const QString &request)
{
    PausingDisplay display;
    const DatabaseRunOutcome outcome =
        RunRequestOverDatabase(path, request, QStringLiteral("Prive.kzb ; "), false, QStringLiteral("PEER"), display);
    if (outcome.kind == DatabaseRunOutcome::Kind::Done) {
        std::cout << "done " << display.changed << std::endl;
        return 0;
    }
    std::cout << (outcome.kind == DatabaseRunOutcome::Kind::Refused ? "refused " : "failed ") << outcome.errorNumber
              << ' ' << outcome.message.toStdString() << std::endl;
    return 0;
}

int editPrice(const QString &path, const QString &description, const QString &price)
{
    ScopedScriptedPrompts prompts;
    ArticleBrowserCore::waitBeforeRetry = [] {};
    ArticleBrowserCore core;
    if (!core.open(path, 1)) {
        std::cout << "refused " << prompts->messageTexts().join(QLatin1Char('|')).toStdString() << std::endl;
        return 0;
    }
    core.setDisplayMode(1);
    core.sizeColumns({}, true);
    bool written = false;
    for (int row = 0; row < core.page().size() && !written; ++row) {
        QStringList cells = core.page()[row].cells;
        if (cells.value(2) != description)
            continue;
        cells[8] = price;
        written = core.writeRow(row + 1, cells);
    }
    if (!written) {
        std::cout << "refused " << prompts->messageTexts().join(QLatin1Char('|')).toStdString() << std::endl;
        return 0;
    }
    waitForTheTest();
    core.close();
    std::cout << "done" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    loadLanguageFileForTests();
    DecimalSeparator = QStringLiteral(",");
    CurrentUser = QStringLiteral("PEER");
    if (arguments.size() == 4 && arguments[1] == QLatin1String("run"))
        return runRequest(arguments[2], arguments[3]);
    if (arguments.size() == 5 && arguments[1] == QLatin1String("edit"))
        return editPrice(arguments[2], arguments[3], arguments[4]);
    std::cerr << "usage: bulk_run_peer run <database> <request> | edit <database> <description> <price>" << std::endl;
    return 2;
}

#include "article_browser_commands.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "common/databases/database_names.h"
#include "common/pricedb/browser_requests.h"
#include "common/pricedb/line_source.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"

#include <QFileInfo>

#include <optional>

namespace kz {

void registerArticleBrowserCommands(std::function<QWidget *()> mainWindow)
{
    commandRegistry().add(QStringLiteral("ID_AccessData"), [mainWindow] {
        bool openDirectly = false;
        QWidget *owner = mainWindow ? mainWindow() : nullptr;
        // In the minute, the database the cursor's line came from, on its
        // article (unless the estimate works with its own database).
        if (WhereAmI() == View::M) {
            EstimateContext *estimate = activeEstimateContext();
            const bool ownDatabase = estimate && (estimate->window().EnvirWord & 0x20);
            const std::optional<LineSource> source = ownDatabase ? std::nullopt : sourceOfCursorLine();
            if (source && !source->designation.isEmpty()) {
                bool ok = false;
                const int folder = source->designation.left(2).trimmed().toInt(&ok);
                const QString file = source->designation.mid(4).trimmed();
                if (!file.isEmpty() && !isPlainFileName(file)) {
                    // The line's source names a file inside its folder, nothing else.
                    showMessage(notAPlainFileNameMessage(file), MessageIcon::Critical, msg(4973));
                    return;
                }
                const QString folderPath = withSlash(PathTable.value(ok ? folder : 0).trimmed());
                bool present = ok && folder >= 1 && folder <= 10 && !file.isEmpty();
                if (present && file.toUpper().contains(QLatin1String("].KZB")))
                    present = !FindLatestDatedDatabase(folderPath + file).isEmpty();
                else if (present)
                    present = QFileInfo::exists(folderPath + file);
                if (present) {
                    ArticleKeyTexts = source->keys;
                    OpenPriceDatabaseWindow(source->designation, openDirectly, owner, QStringLiteral("ANY"));
                    return;
                }
            }
        }
        // From the main window every kind of price database may be chosen.
        OpenPriceDatabaseWindow({}, openDirectly, owner, QStringLiteral("ANY"));
    });
}

} // namespace kz

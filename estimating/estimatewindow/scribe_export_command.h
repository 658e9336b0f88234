#pragma once
// "ID_Exporterscribe": the priced bill sent back as the answer file of a
// tender in Scribe's format, then the Scribe program started on a
// configuration file the user chooses. "ID_ExportSeeExpert" says that its
// exchange, which fills a database in the outside program's own format, is
// not available on this system.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace kz {

class Poste;

// One task of the estimate as the answer file reads it, in screen order.
struct ScribeTask
{
    QString code;  // WPRIndex
    QString label; // WPRLabel
    std::optional<double> quantity;                  // WPRQuantity
    std::optional<double> forcedSellingPricePerUnit; // WPRForcedSellingPricePerUnit
};

// The answer file: the heading line, then one line per task without
// sub-tasks, in tree order, until the total line ("FF") or a "ZZ" record.
// Fields are separated by a tab, lines end with CR LF, numbers have two
// decimals written with `decimalSeparator` (a Null number leaves its field
// empty), and the text is Windows-1252, as the outside program reads it.
QByteArray scribeAnswerFile(const QList<ScribeTask> &tasksInScreenOrder, const QString &decimalSeparator);

// Where the answer file goes. A recorded "SCRIBE_FileName" that names no
// folder lands in the recorded "SCRIBE_PathName" folder, else beside the
// estimate; without a recorded name it is the estimate's path with the last
// three characters replaced by "TXT".
QString scribeAnswerPath(const QString &estimatePath, const std::optional<QString> &recordedName,
                         const std::optional<QString> &recordedFolder);

// Writes the answer file of the window's estimate and starts the Scribe
// program named on line 1 of "KZSCRIBE.INI" (data folder) on the chosen
// configuration file. Every refusal says why.
void ScribeExternal(Poste &window);

void registerScribeExportCommands();

} // namespace kz

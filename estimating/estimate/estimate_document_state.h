#pragma once
// The state of an open estimate as a file: its flags (saved or not, read-only,
// loading), its options as the database stores them, and the lock held on the
// user-facing file while it is open. The documents open, save and close it;
// every subsystem may read it through EstimateContext::document().

#include "common/estimatefile/estimate_lock.h"

#include <QHash>
#include <QString>

namespace kz {

// The options of an estimate: the settings of its window that live inside the
// estimate database, numeric ones in `OptionsTable` and texts in
// `OptionsTextTable`, by label in the form the file stores them. The documents
// read them when the window opens and write them back on every save; in
// between the window's values are the truth.
struct EstimateOptions
{
    QHash<QString, double> numbers; // numeric options by label, as stored
    QHash<QString, QString> texts;  // text options by label

    double number(const QString &label) const { return numbers.value(label); }
    QString text(const QString &label) const { return texts.value(label); }

    // Set by loading.
    qint16 LoadedDevisIsFrom16Bits = 0;  // the file is of the older engine format
    qint16 MustChangeTheLang = 0;        // the estimate was saved under another language
    QString TheTempOptAndVarForReindex;  // the title of the options and variants row
    // Loading added or removed tables or fields: the window counts as modified.
    bool upgradedWhileLoading = false;
    // The stored column layouts could not be read: the defaults must be used.
    bool minuteLayoutMissing = false;
    bool nomenclatureLayoutMissing = false;
};

// What the documents read and write of an open estimate (flags are -1 / 0).
struct EstimateDocumentState
{
    qint16 QuotationID = 0;            // the window's slot
    qint16 NeedToSave = 0;             // changed since last saved
    qint16 NeedANomRefresh = 0;        // the nomenclature view must be rebuilt
    qint16 NeedAStatisticRefresh = 0;  // the statistics must be recomputed
    qint16 RecordEnvironSheet = 0;     // the environment workbook must be stored on saving
    qint16 UnloadIsOver = -1;          // 0: the environment workbook changed since it was last written out
    qint16 AddAMessageToSave = 0;      // the program itself changed the estimate
    qint16 MyFileIsReadOnly = 0;       // opened read-only: never saved back
    qint16 Quitting = 0;               // the window is being closed
    qint16 AdevisIsLoaded = 0;         // an estimate is loaded
    qint16 ErrorWhileLoadingIt = 0;    // loading failed part-way
    QString ErrorMyTimeDev;            // where the safety copy of a damaged file was put
    qint16 CalcReallyEverything = 0;
    qint16 AlreadyCollapsed = 0;
    qint16 MasterDoNotCalcTree = 0;    // -1 while the window loads
    qint16 DoNotReLaunchSIS = 0;       // driven by the configuration tool
    QString TaskCurrentlyOpen;
    QString TheGlobalSharingUSER;      // the user named between braces in the file's name
    EstimateOptions options;
    EstimateFileLock fileLock;         // held on the user-facing file while open
};

} // namespace kz

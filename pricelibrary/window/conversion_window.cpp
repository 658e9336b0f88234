/*
 * Runs the conversion from one dialog, in the thread of the user interface. convert() reads the
 * source files through, then has the materials, group and model databases made under working names
 * and renames them last. The stages report through setStep, which lets waiting events run, so a
 * click on the stop button reaches reject() and sets m_stopRequested for the next check to find.
 * Once a conversion is running, it must end in fail() or in the last lines of convert(), which put
 * the flags, cursor and buttons back.
 */
#include "conversion_window.h"

#include "pricelibrary/core/library_source.h"
#include "pricelibrary/core/materials.h"
#include "pricelibrary/core/model_estimate.h"
#include "pricelibrary/core/seq_file.h"
#include "pricelibrary/core/works.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "platform/db/error.h"
#include "platform/db/location.h"
#include "common/user_prompts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kz::pricelib {

namespace {

constexpr int kCaption = 9142;   // "Conversion au format Vazuziv"
constexpr int kFirstStep = 9143; // "Cliquez sur 'Convertir' pour générer les bases BatiPrix SVP"
constexpr int kConvert = 9144;   // "&Convertir"
constexpr int kStop = 9145;      // "&Arrêter"
constexpr int kClose = 9146;     // "&Fermer"
// "Fichier %1 : %2 lignes lues."
constexpr int kFileCounted = 9154;
constexpr int kCannotCreate = 9160;    // "Impossible de créer le fichier : "
constexpr int kProcessing = 9178;      // "Traitement de la bases d'articles : "
constexpr int kReplaceAsk = 9179;      // the database exists: replace it?
constexpr int kFinished = 9180;        // "TRAITEMENT TERMINE ! ... chemin N°"
constexpr int kNothingReplaced = 9181; // the folder's databases stayed as they were
constexpr int kModelStep = 9190;       // "Création d'un devis modèle dans le chemin : "
constexpr int kModelReady = 9191;      // "Le devis modèle : %1 est disponible ..."
// The log keeps at most this many characters.
constexpr int kLogLimit = 1'000'000;

} // namespace

// The folder number is kept for convert(), which looks up the folder's path and hands the number
// on for the lines of the group databases.
ConversionWindow::ConversionWindow(int folderNumber, QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_folderNumber(folderNumber)
{
    setObjectName(QStringLiteral("Conversion"));
    setWindowTitle(msg(kCaption));
    auto *layout = new QVBoxLayout(this);
    m_step = new QLabel(msg(kFirstStep), this);
    m_step->setObjectName(QStringLiteral("Label1"));
    m_step->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_step);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setStyleSheet(QStringLiteral("background-color: #ffffe1; color: #c00000;"));
    m_log->setFont(QFont(QStringLiteral("Courier New"), 8));
    layout->addWidget(m_log, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_convert = new QPushButton(msg(kConvert), this);
    m_convert->setObjectName(QStringLiteral("Command1"));
    m_convert->setDefault(true);
    // One button serves both to stop and to close: reject() decides by m_running, and the label
    // changes once a conversion has succeeded.
    m_close = new QPushButton(msg(kStop), this);
    m_close->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(m_convert);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_convert, &QPushButton::clicked, this, &ConversionWindow::convert);
    connect(m_close, &QPushButton::clicked, this, &ConversionWindow::reject);
    resize(560, 270);
}

void ConversionWindow::AddLog(const QString &text)
{
    QString all = m_log->toPlainText();
    // The added 1 is the line break. A log of 999,990 characters and an entry of 20 make
    // 1,000,011, so only the last 999 characters are kept before the entry goes in.
    if (all.size() + text.size() + 1 > kLogLimit) {
        // Room for the new entry: the older part goes.
        all = all.size() <= 1000 ? QString() : all.right(999);
        m_log->setPlainText(all);
    }
    // Text is inserted at the cursor, which the user may have moved by clicking in the log. Moving
    // it again afterwards keeps the newest line in view.
    m_log->moveCursor(QTextCursor::End);
    m_log->insertPlainText(text + QLatin1Char('\n'));
    m_log->moveCursor(QTextCursor::End);
}

QString ConversionWindow::logText() const
{
    return m_log->toPlainText();
}

// Reached from the button, the Escape key and the title bar alike, so none of them can close the
// window during a conversion.
void ConversionWindow::reject()
{
    // A running conversion stops first; the window stays to say so.
    if (m_running) {
        m_stopRequested = true;
        // Stays disabled until fail() or the end of convert() enables it again.
        m_close->setEnabled(false);
        return;
    }
    QDialog::reject();
}

// Handling events here keeps the window alive during the work and lets a stop come in. Callers
// must therefore expect m_stopRequested to have changed when this returns.
void ConversionWindow::setStep(const QString &text)
{
    m_step->setText(text);
    QCoreApplication::processEvents();
}

// When this returns false, fail() has already reported the reason and restored the window, so the
// caller has only to return.
bool ConversionWindow::readThrough()
{
    // Every element is read through before anything is written: a line the
    // conversion could not take stops here with one message naming it.
    const QDir folder(libraryWorkFolder());
    for (const QString &name : libraryFileNames()) {
        const QString path = folder.filePath(name);
        // A missing file is not judged here; the stage that needs it decides whether that is a
        // refusal.
        if (!QFileInfo::exists(path))
            continue;
        setStep(name);
        // Tested right after setStep, where a waiting click on the stop button has just been
        // handled.
        if (m_stopRequested) {
            fail(conversionStoppedMessage(), true);
            return false;
        }
        SeqFile file;
        SeqRecord record;
        int records = 0;
        if (file.open(path))
            while (file.next(record))
                ++records;
        // Covers both a file that would not open and one that failed partway, since either leaves
        // its text in error().
        if (!file.error().isEmpty()) {
            fail(file.error());
            return false;
        }
        AddLog(msg(kFileCounted).arg(name).arg(records));
    }
    return true;
}

void ConversionWindow::fail(const QString &message, bool stopped)
{
    m_running = m_stopRequested = false;
    AddLog(message);
    if (!stopped)
        AddLog(msg(kNothingReplaced));
    setStep(msg(kFirstStep));
    // Restored before the message box opens, so the box is not shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    m_close->setEnabled(true);
    showMessage(message, stopped ? MessageIcon::Information : MessageIcon::Critical, QStringLiteral(" "));
    // Enabled last, once the message has been dismissed, so another conversion cannot start behind
    // it.
    m_convert->setEnabled(true);
}

void ConversionWindow::convert()
{
    const QString folder = withSlash(PathTable.value(m_folderNumber));
    const QString target = db::databaseLocation(folder, kMaterialsDatabaseName);
    const QString working = QStringLiteral("~") + kMaterialsDatabaseName + QStringLiteral(".part");
    // One question before any of the library's databases of the folder is replaced.
    QStringList finalNames = groupDatabaseNames(libraryWorkFolder());
    finalNames.prepend(kMaterialsDatabaseName);
    const bool replacing = std::any_of(finalNames.begin(), finalNames.end(), [&folder](const QString &name) {
        return db::databaseExists(db::databaseLocation(folder, name));
    });
    if (replacing
        && showMessage(msg(kReplaceAsk).arg(kMaterialsDatabaseName), MessageIcon::Question, {}, MessageButtons::YesNo)
               != MessageAnswer::Yes)
        return;
    // Must come before the first setStep: a second click handled there would otherwise start a
    // conversion inside this one.
    m_convert->setEnabled(false);
    m_running = true;
    m_stopRequested = false;
    // Qt stacks override cursors, so this call needs exactly one restore, made in fail() or at the
    // end of this method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AddLog(msg(kProcessing) + kMaterialsDatabaseName);
    if (!readThrough())
        return;
    QList<MadeDatabase> made;
    // Captures `made` by reference, so a later call also covers the databases added by the stages
    // in between.
    const auto removeWorkingCopies = [&] {
        for (const MadeDatabase &database : made) {
            try {
                db::removeDatabase(db::databaseLocation(folder, database.workingName));
            } catch (const db::Error &) {
                // A working copy that cannot go stays under its "~" name; the outputs are untouched.
            }
        }
    };
    made.append({working, kMaterialsDatabaseName});
    // Clears a materials working copy that an interrupted run may have left; buildGroupDatabases
    // does the same for its own.
    removeWorkingCopies();
    const ConversionReport report{[this](const QString &text) { setStep(text); },
                                  [this](const QString &text) { AddLog(text); },
                                  [this] { return m_stopRequested; }};
    const MaterialsResult materials = convertMaterials(libraryWorkFolder(), folder, working, report);
    // From here on an empty `failure` means all is well so far, and each later stage runs only
    // while it stays empty.
    QString failure = materials.error;
    if (materials.ok) {
        const WorksResult works =
            buildGroupDatabases(libraryWorkFolder(), folder, m_folderNumber, materials.articlesById, report);
        // Added whether or not the stage succeeded, so that its unfinished databases are removed
        // too.
        made.append(works.databases);
        failure = works.error;
    }
    // Taken once, so the working name, the final name and the closing log line agree even if the
    // clock moves on.
    const QString model = modelEstimateName(QDateTime::currentDateTime());
    if (failure.isEmpty() && m_stopRequested)
        failure = conversionStoppedMessage();
    if (failure.isEmpty()) {
        AddLog(msg(kModelStep) + folder);
        const QString modelWorking = QStringLiteral("~") + model + QStringLiteral(".part");
        // Listed before the estimate is made, so a failed attempt is removed with the others.
        made.append({modelWorking, model});
        const ModelResult estimate =
            makeModelEstimate(libraryWorkFolder(), ProgramPath + kModelTemplateName,
                              db::databaseLocation(folder, modelWorking), materials.topFamilyNames, report);
        failure = estimate.error;
    }
    // The last moment to stop: past it, the outputs are put in place.
    if (failure.isEmpty() && m_stopRequested)
        failure = conversionStoppedMessage();
    // Every output renamed into place only once all of them are complete.
    if (failure.isEmpty()) {
        for (const MadeDatabase &database : made) {
            try {
                db::renameDatabase(db::databaseLocation(folder, database.workingName),
                                   db::databaseLocation(folder, database.finalName));
            } catch (const db::Error &error) {
                failure = msg(kCannotCreate) + folder + database.finalName + QLatin1Char('\n') + error.description();
                break;
            }
        }
    }
    if (!failure.isEmpty()) {
        removeWorkingCopies();
        // The stages return a stop as an ordinary error text, so it is recognised by comparison. A
        // stage that reworded conversionStoppedMessage() would have its stop shown as a failure.
        fail(failure, failure == conversionStoppedMessage());
        return;
    }
    m_running = m_stopRequested = false;
    m_close->setEnabled(true);
    QApplication::restoreOverrideCursor();
    setStep(QString());
    AddLog(msg(kFinished) + QString::number(m_folderNumber));
    AddLog(msg(kModelReady).arg(model));
    // The convert button stays disabled after a success, which leaves closing as the only action.
    m_close->setText(msg(kClose));
}

} // namespace kz::pricelib

#include "update_window.h"

#include "generation_window.h"
#include "main_frame.h"
#include "sheet_window.h"

#include "conversion/core/conversion_sheet.h"
#include "conversion/core/estimate_generation.h"

#include "common/estimatefile/estimate_lock.h"
#include "common/estimatefile/source_copy.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "platform/db/error.h"
#include "platform/sheetview/sheet_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace kz::conversion {

namespace {

constexpr int kNoEstimateYet = 4173;
constexpr int kEstimateFilter = 2867;
constexpr int kOpenTitle = 2176;
constexpr int kNotFound = 7405;
constexpr int kOpenRequestTitle = 4318;
constexpr int kEstimateInUse = 9852;
constexpr int kNotWritten = 9851;
constexpr int kWithoutKeyTitle = 5359;
constexpr int kColourCaption = 4678;
constexpr int kColourQuestion = 3109;
constexpr int kNewRowSample = 2362;
constexpr int kContinue = 117;
constexpr int kCancel = 143;
constexpr int kLostButton = 4525;
constexpr int kLostCaption = 5360;
constexpr int kOk = 340;

} // namespace

KilledTasks::KilledTasks(const QStringList &lines, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KilledTasks"));
    setWindowTitle(msg(kLostCaption));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("List1"));
    list->setFont(QFont(QStringLiteral("Monospace")));
    list->addItems(lines);
    list->setMinimumSize(520, 240);
    layout->addWidget(list);
    auto *ok = new QPushButton(msg(kOk), this);
    ok->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

ColorSelected::ColorSelected(const QStringList &lost, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColorSelected"));
    setWindowTitle(msg(kColourCaption));
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(msg(kColourQuestion), this);
    question->setObjectName(QStringLiteral("Label2"));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *sampleRow = new QHBoxLayout;
    auto *sample = new QLabel(this);
    sample->setFixedSize(40, 16);
    sample->setStyleSheet(QStringLiteral("background: rgb(255,0,0); border: 3px solid rgb(255,225,200);"));
    sampleRow->addWidget(sample);
    sampleRow->addWidget(new QLabel(msg(kNewRowSample), this));
    sampleRow->addStretch();
    layout->addLayout(sampleRow);
    if (!lost.isEmpty()) {
        auto *list = new QPushButton(msg(kLostButton), this);
        list->setObjectName(QStringLiteral("SSCommand1"));
        layout->addWidget(list);
        connect(list, &QPushButton::clicked, this, [this, lost] {
            KilledTasks killed(lost, this);
            killed.exec();
        });
    }
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(msg(kContinue), this);
    go->setObjectName(QStringLiteral("Command1"));
    go->setDefault(true);
    auto *cancel = new QPushButton(msg(kCancel).remove(QLatin1Char('&')), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, [this] { m_answer = 1; });
    connect(cancel, &QPushButton::clicked, this, [this] { m_answer = 0; });
}

void ColorSelected::closeEvent(QCloseEvent *event)
{
    if (m_answer != 1)
        m_answer = 0;
    QDialog::closeEvent(event);
}

QString UpdateEstimateFromSheet(SheetWindow &window, QWidget *parent)
{
    sheet::Workbook &book = window.book();
    const int sheetNumber = window.currentSheet();
    if (!isConversionSheetOrSay(window))
        return {};
    QString previous = book.text(sheetNumber, 1, kKeyColumn).trimmed();
    if (previous.isEmpty()) {
        showMessage(msg(kNoEstimateYet), MessageIcon::Critical, QString());
        return {};
    }
    HowManyLines question(parent);
    question.exec();
    if (question.choice() < 0)
        return {};

    if (previous.size() > 4 && previous.endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive))
        previous = previous.left(previous.size() - 4) + QStringLiteral(".dvz");
    FileRequest request;
    request.title = msg(kOpenTitle);
    request.folder = FolderOfPath(previous);
    request.fileName = FileNameOfPath(previous);
    request.filter = msg(kEstimateFilter);
    const std::optional<QString> chosen = prompts().openFileName(request);
    if (!chosen || chosen->trimmed().size() < 5)
        return {};
    const QString source = chosen->trimmed();
    if (!QFileInfo(source).isFile()) {
        showMessage(msg(kNotFound), MessageIcon::Exclamation, msg(kOpenRequestTitle));
        return {};
    }
    // The estimate open in the main program is never replaced under it.
    if (estimateFileIsLocked(source)) {
        showMessage(msg(kEstimateInUse).arg(source), MessageIcon::Exclamation, QString());
        return {};
    }

    // The old estimate and the copy rebuilt lie in a private folder; the
    // estimate and its archive are only replaced at the end of a whole run.
    QTemporaryDir folder(QDir(TempPath).filePath(QStringLiteral("update-XXXXXX")));
    if (!folder.isValid())
        return {};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SourceCopy old(source, folder.path() + QLatin1Char('/'));
    QApplication::restoreOverrideCursor();
    if (old.path().isEmpty())
        return {};
    UpdateTarget target;
    target.estimatePath = source;
    target.oldDatabase = old.path();
    target.workCopy = folder.filePath(QStringLiteral("KZMIXED.DEV"));
    if (!QFile::copy(old.path(), target.workCopy)) {
        showMessage(msg(kNotWritten).arg(target.workCopy), MessageIcon::Critical, QString());
        return {};
    }
    QFile::setPermissions(target.workCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SheetMatch match;
    try {
        db::Database database = db::Workspace::defaultWorkspace().openDatabase(old.path(), {.exclusive = false, .readOnly = true, .connect = {}});
        target.old = readOldTasks(database);
        database.close();
    } catch (const db::Error &error) {
        showMessage(msg(kNotWritten).arg(QString::fromUtf8(error.what())), MessageIcon::Critical, QString());
        return {};
    }
    match = matchSheet(book, sheetNumber, target.old);
    target.largestRowKey = match.largestKey;
    target.lost = match.lost;
    if (!match.firstWithoutKey.isEmpty())
        showMessage(match.firstWithoutKey, MessageIcon::Exclamation, msg(kWithoutKeyTitle));

    const sheet::Area selection = window.SS().selection();
    colourNewRows(book, sheetNumber, match.newRows);
    window.SS().setTopLeft(1, 1);
    window.SS().setSelection({kFirstDataRow, kFirstDataColumn, kFirstDataRow, kFirstDataColumn});
    window.SS().viewport()->update();

    // The user looks at the sheet and its red rows while the window waits.
    int answer = 0;
    {
        QPointer<SheetWindow> watched(&window);
        ColorSelected confirm(match.lost, parent);
        confirm.show();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (confirm.answer() >= 0 || !watched || watched->currentSheet() != sheetNumber
                || (dynamic_cast<MainFrame *>(parent) && dynamic_cast<MainFrame *>(parent)->activeSheetWindow() != watched))
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        answer = confirm.answer();
        if (!watched)
            return {};
    }
    QString updated;
    if (answer == 1) {
        ConvertForm form(window, LinesPerTask(question.choice()), parent, &target);
        form.exec();
        updated = form.writtenPath();
    }
    colourOutline(book, sheetNumber);
    window.SS().setSelection(selection);
    window.SS().viewport()->update();
    return updated;
}

} // namespace kz::conversion

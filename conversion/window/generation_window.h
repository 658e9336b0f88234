#pragma once
// The generation of an estimate from the active sheet window, as the user
// runs it from the command bar: the checks of the sheet, the question of how
// many rows make a task's text (HowManyLines), and the window that shows the
// run with its cancel button (ConvertForm), which chooses the new estimate's
// file, writes it beside under a temporary name and puts it in place only
// once the whole run succeeded.

#include "conversion/core/estimate_generation.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kz::sheet {
class SheetView;
}

namespace kz::conversion {

class SheetWindow;

// The question of the rows of a task's text: the choice, or nothing when the
// user cancelled.
class HowManyLines : public QDialog
{
    Q_OBJECT
public:
    explicit HowManyLines(QWidget *parent = nullptr);
    // -1 until the user confirmed, then 0, 1 or 2.
    int choice() const { return m_choice; }

private:
    QRadioButton *m_options[3];
    int m_choice = -1;
};

// An update run: the estimate the user chose (".DEV" or ".DVZ"), its old
// database and the working copy rebuilt, both private.
struct UpdateTarget
{
    QString estimatePath;
    QString oldDatabase;
    QString workCopy;
    int largestRowKey = 0;
    std::vector<OldTask> old;
    QStringList lost;
};

// The run of one generation: shown modal, it works as soon as it is shown and
// closes itself at the end.
class ConvertForm : public QDialog
{
    Q_OBJECT
public:
    ConvertForm(SheetWindow &sheetWindow, LinesPerTask lines, QWidget *parent = nullptr,
                const UpdateTarget *update = nullptr);
    ~ConvertForm() override;
    // The path of the estimate written; empty when the run was cancelled,
    // refused or failed.
    QString writtenPath() const { return m_written; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run();
    bool replaceEstimate(const QString &written);
    void say(const QString &text);
    void showBlock(const std::vector<BlockRow> &block);
    std::optional<QString> chooseTarget();

    SheetWindow &m_sheetWindow;
    LinesPerTask m_lines;
    QLabel *m_label;
    // The text of the task being written, in a sheet of the window's own.
    std::unique_ptr<sheet::Workbook> m_shownBook;
    sheet::SheetView *m_shown = nullptr;
    QPushButton *m_cancel;
    bool m_cancelled = false;
    bool m_started = false;
    QString m_written;
    const UpdateTarget *m_update = nullptr;
};

// Whether the sheet window shows a conversion sheet; when not, the user is
// told so once.
bool isConversionSheetOrSay(SheetWindow &window);

// The generate command on the sheet window: the checks, the question, the run.
// Returns the path of the estimate written, empty when none was.
QString GenerateEstimate(SheetWindow &window, QWidget *parent);

} // namespace kz::conversion

#pragma once
// The update of an estimate from the changed sheet it was made from, as the
// user runs it from the command bar: the estimate chosen (refused while the
// main program has it open), its tasks matched to the sheet's rows by their
// keys, the new rows shown in red while the ColorSelected window waits for the
// user's go-ahead (KilledTasks lists the tasks that lose their rows), then the
// generation window rebuilding it on a private copy that replaces it at the end.

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;

namespace kz {
class SourceCopy;
}

namespace kz::conversion {

class SheetWindow;

// The progress of an update while it copies the estimate (copy mode: one
// line saying so) and while it looks for each task's row (the task shown).
class DisplayEvolution : public QDialog
{
    Q_OBJECT
public:
    explicit DisplayEvolution(bool copyMode, QWidget *parent = nullptr);
    void showItem(const QString &text);

private:
    QLabel *m_item = nullptr;
};

class KilledTasks : public QDialog
{
    Q_OBJECT
public:
    KilledTasks(const QStringList &lines, QWidget *parent = nullptr);
};

class ColorSelected : public QDialog
{
    Q_OBJECT
public:
    ColorSelected(const QStringList &lost, QWidget *parent = nullptr);
    // 1 go on, 0 cancelled, -1 not answered yet.
    int answer() const { return m_answer; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int m_answer = -1;
};

// A private copy of the estimate `source` in `folder` (an archive unpacked in
// the zip window); null when it failed (told) or the user gave it up.
std::unique_ptr<SourceCopy> copyPrivately(const QString &source, const QString &folder, QWidget *parent);

// The update command on the sheet window; the path of the estimate updated,
// empty when none was.
QString UpdateEstimateFromSheet(SheetWindow &window, QWidget *parent);

} // namespace kz::conversion

#pragma once
// The update of an estimate from the changed sheet it was made from, as the
// user runs it from the command bar: the estimate chosen (refused while the
// main program has it open), its tasks matched to the sheet's rows by their
// keys, the new rows shown in red while the ColorSelected window waits for the
// user's go-ahead (KilledTasks lists the tasks that lose their rows), then the
// generation window rebuilding it on a private copy that replaces it at the end.

#include <QDialog>
#include <QStringList>

namespace kz::conversion {

class SheetWindow;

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

// The update command on the sheet window; the path of the estimate updated,
// empty when none was.
QString UpdateEstimateFromSheet(SheetWindow &window, QWidget *parent);

} // namespace kz::conversion

#pragma once
// ZipUnzip, the window in which the conversion program unpacks an estimate's
// archive or packs an estimate back into its archive: the job's title, the
// file it reads and the one it writes, the item being worked on and a
// progress bar, and a button with which the user gives the job up. The job
// itself is the estimate-file library's (its archive routines tell their
// progress to the window); a job given up ends as soon as the running step is
// over, and its caller then leaves everything as it was.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kz::conversion {

enum class ZipJob {
    Unpack, // an estimate's archive (or database) copied out to be read
    Pack,   // a rebuilt estimate packed into its archive
};

class ZipUnzip : public QDialog
{
    Q_OBJECT
public:
    // `from` and `to` are the paths the window names; `work` runs once the
    // window shows and answers whether the job succeeded (its failures told).
    ZipUnzip(ZipJob job, const QString &from, const QString &to, std::function<bool()> work,
             QWidget *parent = nullptr);

    // "" done, "ERROR" failed, "CANCELED" given up by the user.
    QString result() const { return m_result; }
    bool cancelRequested() const { return m_cancelRequested; }

protected:
    void showEvent(QShowEvent *event) override;
    // The user's close box is refused: the job ends the window.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void run();

    std::function<bool()> m_work;
    QLabel *m_item = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelRequested = false;
    QString m_result;
};

// Runs `work` in the window, shown modal over `parent`; true when the job
// succeeded and the user did not give it up.
bool runZipJob(ZipJob job, const QString &from, const QString &to, const std::function<bool()> &work,
               QWidget *parent);

} // namespace kz::conversion

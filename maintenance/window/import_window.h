#pragma once
// The import window EvolConvertASCII: the run of a conversion, record by
// record, then the merge with the previous database, each shown in two
// columns of labels (the source or previous article, and the article
// written), with the counter and a cancel button. The run starts half a
// second after the window shows; the window cannot be closed until the run
// is over (closing asks for the cancel instead).

#include "maintenance/core/import_run.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace kz::maint {

class ImportWindow : public QDialog
{
    Q_OBJECT
public:
    ImportWindow(const ImportRequest &request, QWidget *parent = nullptr);

    const ImportOutcome &outcome() const { return m_outcome; }
    bool finished() const { return m_finished; }
    QPushButton &cancelButton() { return *m_cancel; }
    QLabel &counter() { return *m_counter; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    class Observer;
    void run();
    void setCaptions(int window, int left, int right);

    ImportRequest m_request;
    ImportOutcome m_outcome;
    bool m_finished = false;
    bool m_cancelRequested = false;
    QGroupBox *m_frames[2] = {};
    QLabel *m_rows[2][15] = {};
    QLabel *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kz::maint

#pragma once
// The window of the ASCII stage, ASCIIEvolution: the records counted while
// the source is copied into the stage, a cancel button, and the choosers
// and messages the build asks for.

#include "maintenance/core/ascii_stage.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kz::maint {

class StageWindow : public QDialog, public StageObserver
{
    Q_OBJECT
public:
    StageWindow(const StageRequest &request, int previousRecordLength, QWidget *parent = nullptr);

    const StageOutcome &outcome() const { return m_outcome; }

    bool progress(int records) override;
    int choose(Choice what, const QStringList &entries) override;
    void warn(const QString &text) override;
    void inform(const QString &text) override;

protected:
    void reject() override;

private:
    void run();

    StageRequest m_request;
    int m_previousLength;
    StageOutcome m_outcome;
    bool m_running = false;
    bool m_cancelRequested = false;
    QLabel *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kz::maint

#pragma once
// The conversion window: the current step on one line, the log, "Convertir"
// and "Arrêter" (which reads "Fermer" once a conversion has ended). While a
// conversion runs, "Arrêter" (or closing the window) stops it at its next
// item: the databases built so far go, those of the folder stay.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kz::pricelib {

class ConversionWindow : public QDialog
{
    Q_OBJECT
public:
    // `folderNumber`: the database folder (1 to 10) that receives the databases.
    explicit ConversionWindow(int folderNumber, QWidget *owner = nullptr);

    // Appends `text` and a line break to the log; a log grown past its limit
    // loses its older part first.
    void AddLog(const QString &text);
    QString logText() const;
    // "Convertir".
    void convert();
    QPushButton &convertButton() const { return *m_convert; }
    QPushButton &closeButton() const { return *m_close; }
    bool converting() const { return m_running; }

public slots:
    void reject() override;

private:
    bool readThrough();
    void fail(const QString &message, bool stopped = false);
    void setStep(const QString &text);

    int m_folderNumber;
    bool m_running = false;
    bool m_stopRequested = false;
    QLabel *m_step = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QPushButton *m_convert = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kz::pricelib

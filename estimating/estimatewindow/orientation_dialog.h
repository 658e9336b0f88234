#pragma once
// PortraitLanscape: the small modal window that asks whether a sheet prints
// in portrait or in landscape. The caller presets one; OK answers "P" or
// "L", cancelling (the button, Escape or the close box) answers nothing.

#include <QDialog>

class QRadioButton;

namespace kz {

class PortraitLanscape : public QDialog
{
    Q_OBJECT
public:
    // `preset` "L" selects landscape; anything else portrait.
    explicit PortraitLanscape(const QString &preset, QWidget *parent = nullptr);

    QRadioButton &portrait() { return *m_portrait; }
    QRadioButton &landscape() { return *m_landscape; }
    // "P" or "L" after OK; empty otherwise.
    QString answer() const { return m_answer; }

private:
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QString m_answer;
};

// Shows the window modally over the active window and gives its answer.
QString askOrientation(const QString &preset);

} // namespace kz

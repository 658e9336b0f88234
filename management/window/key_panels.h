#pragma once
// The three key panels of the status bar: "Maj" (capital letters locked),
// "Num" (the numeric keypad types digits) and "INSER" (typing inserts rather
// than overwrites). A panel reads plainly while its mode is on and is greyed
// while it is off. The toolkit does not report the lock states themselves,
// so they follow the keys: a lock key toggles its mode, and each letter or
// keypad key typed tells the mode it was typed in (an upper-case letter
// without shift: capitals locked), which corrects a state that was on before
// the program started.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace kz::mgt {

struct KeyStates
{
    bool capsLock = false;
    bool numLock = false;
    bool insert = true;
    bool operator==(const KeyStates &) const = default;
};

// The states after a key press: `key` a Qt::Key, `modifiers` the
// Qt::KeyboardModifiers of the press, `text` what it typed.
KeyStates followKey(KeyStates states, int key, int modifiers, const QString &text);

class KeyPanels : public QObject
{
    Q_OBJECT
public:
    // Adds the three panels to `bar` and watches the keys of the application.
    explicit KeyPanels(QStatusBar &bar);
    ~KeyPanels() override;

    const KeyStates &states() const { return m_states; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();

    KeyStates m_states;
    QLabel *m_caps = nullptr, *m_num = nullptr, *m_insert = nullptr;
};

} // namespace kz::mgt

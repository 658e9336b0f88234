/*
 * Keeps three status bar labels in step with the lock and insert modes by watching key presses
 * throughout the application. An event filter on the application object passes each fresh press to
 * followKey, a plain function that computes the next states from the present ones. When the result
 * differs, it is stored in m_states and show() enables or greys the labels.
 */
#include "key_panels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

namespace kz::mgt {

KeyStates followKey(KeyStates states, int key, int modifiers, const QString &text)
{
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    switch (key) {
    case Qt::Key_CapsLock:
        states.capsLock = !states.capsLock;
        return states;
    case Qt::Key_NumLock:
        states.numLock = !states.numLock;
        return states;
    case Qt::Key_Insert:
        // The keypad's Insert counts as a toggle only while the lock is believed off; with it on,
        // that key belongs to a digit.
        if (!keypad || !states.numLock)
            states.insert = !states.insert;
        return states;
    default:
        break;
    }
    if (keypad) {
        // A keypad key types its digit with the lock on, moves the cursor without it.
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            states.numLock = true;
        else if (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right
                 || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                 || key == Qt::Key_Clear)
            states.numLock = false;
        return states;
    }
    // The letter must have a case, so digits and scripts without capitals say nothing. Control and
    // Alt combinations are left out because their text does not show the lock.
    if (text.size() == 1 && text.at(0).isLetter() && text.at(0).isUpper() != text.at(0).isLower()
        && (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        const bool shift = (modifiers & Qt::ShiftModifier) != 0;
        // Upper case without shift, or lower case with it, means the lock is on. "A" without shift
        // gives true != false, so on; "A" with shift gives true != true, so off.
        states.capsLock = text.at(0).isUpper() != shift;
    }
    return states;
}

// The status bar is the parent and so deletes this object; the creator need not keep a pointer.
KeyPanels::KeyPanels(QStatusBar &bar) : QObject(&bar)
{
    auto panel = [&bar](const char *name, const char *caption) {
        auto *label = new QLabel(QString::fromLatin1(caption), &bar);
        label->setObjectName(QString::fromLatin1(name));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("INSER")) + 12);
        bar.addPermanentWidget(label);
        return label;
    };
    m_caps = panel("StatusCaps", "Maj");
    m_num = panel("StatusNum", "Num");
    m_insert = panel("StatusInsert", "INSER");
    qApp->installEventFilter(this);
    show();
}

KeyPanels::~KeyPanels()
{
    qApp->removeEventFilter(this);
}

bool KeyPanels::eventFilter(QObject *watched, QEvent *event)
{
    // One key press reaches the filter once per receiver it is offered to: the window's own.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *target = static_cast<QWidget *>(watched);
        // Auto-repeat would flip a held lock key over and over. A press the focus widget ignores
        // is offered to its parents as well, so counting it there too would toggle the mode twice.
        if (!key->isAutoRepeat() && target == QApplication::focusWidget()) {
            const KeyStates next = followKey(m_states, key->key(), int(key->modifiers()), key->text());
            if (!(next == m_states)) {
                m_states = next;
                show();
            }
        }
    }
    // The press is only observed: the base class returns false, and the key goes on to its widget.
    return QObject::eventFilter(watched, event);
}

void KeyPanels::show()
{
    m_caps->setEnabled(m_states.capsLock);
    m_num->setEnabled(m_states.numLock);
    m_insert->setEnabled(m_states.insert);
}

} // namespace kz::mgt

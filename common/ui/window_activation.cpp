#include "window_activation.h"

#include <QGuiApplication>
#include <QWindow>

namespace kz {

namespace {

// Sees the presses as the window system hands them to a window, once per
// press, before any widget of the window does.
class ActivationOnPress : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto *window = qobject_cast<QWindow *>(watched); window && takesTheKeyboard(*window))
                window->requestActivate();
        return false;
    }

private:
    // Passing windows (menus, tips, the splash) and windows that refuse the
    // keyboard keep it where it is.
    static bool takesTheKeyboard(const QWindow &window)
    {
        if (!window.isVisible() || &window == QGuiApplication::focusWindow())
            return false;
        if (window.flags() & Qt::WindowDoesNotAcceptFocus)
            return false;
        const Qt::WindowType type = window.type();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
    }
};

} // namespace

void activateWindowsOnPress()
{
    static ActivationOnPress *installed = nullptr;
    if (installed || !QGuiApplication::instance())
        return;
    installed = new ActivationOnPress;
    installed->setParent(QGuiApplication::instance());
    QGuiApplication::instance()->installEventFilter(installed);
}

} // namespace kz

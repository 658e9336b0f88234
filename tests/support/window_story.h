#pragma once
// Test support for the stories told through real windows: acting in a modal
// window once it shows, or once a condition holds, without blocking the
// events the windows let run; and keeping what the user sees when
// KZ_STORY_SHOTS names a folder.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kz::story {

// Acts once `condition` holds, looking between the events the windows let run.
inline void whenTrue(std::function<bool()> condition, std::function<void()> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [condition, act, poll] {
        if (condition()) {
            *poll = {};
            act();
        } else {
            QTimer::singleShot(5, *poll);
        }
    };
    QTimer::singleShot(0, *poll);
}

// What the user does in the next modal window named `name`, once it shows.
inline void whenModal(const QString &name, std::function<void(QWidget &)> act)
{
    whenTrue(
        [name] {
            QWidget *window = QApplication::activeModalWidget();
            return window && window->objectName() == name && window->isVisible();
        },
        [act] { act(*QApplication::activeModalWidget()); });
}

// The window as the user sees it, kept when KZ_STORY_SHOTS names a folder.
inline void snapshot(QWidget &widget, const char *name)
{
    const QString shots = qEnvironmentVariable("KZ_STORY_SHOTS");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    widget.grab().save(shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace kz::story

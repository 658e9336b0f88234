// The message boxes of the suite: where they stand.

#include "qt_prompts.h"

#include "common/user_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace kz {
namespace {

// A question asked while no window is active yet (a file dialog has just
// closed) stands over the open modal window, a window kept on top: left
// without an owner it would wait hidden behind it.
TEST(QtPromptsTest, AQuestionAskedWithNoActiveWindowStandsOverTheOpenModalWindow)
{
    QDialog converter(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    converter.setWindowModality(Qt::ApplicationModal);
    converter.setAttribute(Qt::WA_ShowWithoutActivating);
    converter.show();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    QtPrompts boxes;
    UserPrompts *previous = setPrompts(&boxes);
    QPointer<QWidget> owner;
    bool asked = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        owner = box->parentWidget();
        box->button(QMessageBox::Yes)->click();
    });
    user.start();
    const MessageAnswer answer =
        showMessage(QStringLiteral("Reconstruire l'aperçu ?"), MessageIcon::Question, {}, MessageButtons::YesNo);
    user.stop();
    setPrompts(previous);
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, MessageAnswer::Yes);
    EXPECT_EQ(owner.data(), &converter) << "the question stands over the converter";
}

} // namespace
} // namespace kz

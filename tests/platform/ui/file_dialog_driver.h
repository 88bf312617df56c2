// Drives Qt's own file dialog offscreen through its window, as the window system delivers
// clicks: the dialog that a QtUi choice opens is found as the active modal widget, with its name
// field and its accept button.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>

namespace uitest
{

// Runs `drive` on the file dialog once the event loop has opened it, and rejects the dialog
// afterwards when it is still open (on every path, so that the choice returns). `drive` is not
// run when the dialog, its name field or its accept button is missing.
inline void amDateidialog(std::function<void(QFileDialog&, QLineEdit&, QPushButton&)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = nullptr;
        for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                accept = qobject_cast<QPushButton*>(b);
        if (name && accept)
            drive(*dialog, *name, *accept);
    });
}

// One click on `button` of the dialog, delivered to the dialog's window.
inline void klicke(QFileDialog& dialog, QPushButton& button)
{
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                      button.mapTo(&dialog, button.rect().center()));
}

} // namespace uitest

// The toolkit's own texts in German: the install script brings them (and the desktop opener), and
// once loaded the real question box and the real file dialog show German buttons.
#include "common/foundation/Startformate.h"
#include "platform/ui/qt_ui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Button texts carry the shortcut mark, as in "&Ja"; without it they can be compared with the
// plain word.
QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

// Hands the next modal dialog to `look` once it is up; `look` closes it.
void whenModal(const std::function<void(QWidget*)>& look)
{
    // A modal dialog blocks its caller in an event loop of its own, so the test can act on it only
    // from a timer that this loop serves. Call whenModal before the call that opens the dialog.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before `look` runs, so a further tick can't hand over the same dialog twice.
            // deleteLater is needed because the timer is deleted from within its own signal, whose
            // lambda still holds `look`.
            poll->stop();
            poll->deleteLater();
            look(w);
        }
    });
    poll->start(10);
}

} // namespace

TEST(ToolkitTexts, InstallScriptBringsTheDesktopPackages)
{
    QFile script(QStringLiteral(EDK_SOURCE_DIR "/tools/install-deps"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QStringList words;
    for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        // Cutting at the first # keeps a package that is only mentioned in a comment from
        // counting. The split then isolates whole words, so an array entry such as (xdg-utils)
        // yields "xdg-utils".
        const QString code = line.section(QLatin1Char('#'), 0, 0);
        words << code.split(QRegularExpression(QStringLiteral("[\\s()=+]+")), Qt::SkipEmptyParts);
    }
    for (const char* package : {"qt6-translations-l10n", "xdg-utils"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(package))) << package;
}

TEST(ToolkitTexts, QuestionBoxAndFileDialogSpeakGerman)
{
    QTranslator translator;
    ASSERT_TRUE(edk::loadToolkitTexts(translator))
        << "the toolkit's German texts are not installed (tools/install-deps)";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    ui::QtUi real;

    QStringList question;
    whenModal([&question](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
            question << (box->button(b) ? plain(box->button(b)->text()) : QString());
        box->button(QMessageBox::No)->click();
    });
    // Reply::Yes is passed in while the handler clicks No, so the No that comes back can only stem
    // from the click.
    EXPECT_EQ(real.box(nullptr, ui::Kind::Question, QStringLiteral("Anfrage"),
                       QStringLiteral("Weiter ?"), ui::Buttons::YesNo, ui::Reply::Yes),
              ui::Reply::No);
    EXPECT_EQ(question, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));

    QString cancel;
    whenModal([&cancel](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Finding the button box needs a dialog built from Qt widgets. If none is found, `cancel`
        // stays empty and the comparison with "Abbrechen" fails.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* b = buttons->button(QDialogButtonBox::Cancel))
                cancel = plain(b->text());
        dialog->reject();
    });
    // A rejected dialog is reported as an empty path.
    EXPECT_TRUE(real.openFileName(nullptr, QStringLiteral("CSV-Datei im Import-Pfad auswählen"),
                                  QString(), QStringLiteral("*.csv"))
                    .isEmpty());
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));

    QCoreApplication::removeTranslator(&translator);
}

// The real save dialog: Qt's own dialog driven offscreen through its window. A proposed file name
// of printable characters with '@' (the form of a candidate's task table) shows in the name field
// as given and one click on the accept button returns it unchanged.
#include "platform/ui/qt_ui.h"

#include "file_dialog_driver.h"
#include "support/temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace
{

TEST(QtUiSave, AProposedNameWithAnAtIsShownAndTakenAsGiven)
{
    testsupport::TempDir dir;
    const QString ordner = dir.file(QStringLiteral("2024SO/Tabellen"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString name = QStringLiteral("24SO1GP1_Planung_14_MllerLdenscheidtJrg@12345.TAB");
    const QString vorschlag = ordner + QLatin1Char('/') + name;
    QString gezeigt;
    bool geklickt = false;
    uitest::amDateidialog([&](QFileDialog& dialog, QLineEdit& feld, QPushButton& accept) {
        gezeigt = feld.text();
        geklickt = true;
        uitest::klicke(dialog, accept);
    });
    ui::QtUi ui;
    const QString gewaehlt =
        ui.saveFileName(nullptr, QStringLiteral("Tabelle speichern in Pfad: "), vorschlag,
                        QStringLiteral("*.TAB (*.TAB);;Alle Dateien (*.*)"));
    ASSERT_TRUE(geklickt);
    EXPECT_EQ(gezeigt, name);
    for (const QChar c : gezeigt)
        EXPECT_TRUE(c.isPrint()) << "the name field shows no box";
    EXPECT_EQ(QDir::cleanPath(gewaehlt), QDir::cleanPath(vorschlag));
}

} // namespace

// The real user interface over Qt's message boxes and dialogs.
#pragma once

#include "platform/ui/ui.h"

#include <QFont>

namespace ui
{

// The title a box shows: its caption, or for a box without one the word of its kind
// ("Hinweis", "Warnung", "Fehler", "Anfrage") instead of the name of the program's file.
QString titleOf(Kind kind, const QString& caption);

// The width a box needs so that the window system shows its whole title in `font`'s family.
int minimumBoxWidth(const QString& title, const QFont& font);

class QtUi : public Ui
{
  public:
    Reply box(QWidget* owner, Kind kind, const QString& caption, const QString& text,
              Buttons buttons, Reply defaultReply) override;
    void tone(int hz, int ms) override;
    void processEvents() override;
    QString openFileName(QWidget* owner, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString openFileNameReadOnly(QWidget* owner, const QString& caption, const QString& dir,
                                 const QString& filter, bool* readOnly) override;
    QStringList openFileNames(QWidget* owner, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* owner, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString folder(QWidget* owner, const QString& caption, const QString& dir) override;
    QString folder(QWidget* owner, const QString& caption, const QString& dir,
                   bool newFolderButton) override;
    int exec(QDialog& dialog) override;
    void wait(int ms) override;
};

} // namespace ui

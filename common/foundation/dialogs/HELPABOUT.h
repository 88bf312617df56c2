// The about box: program title, version, installation mode and user, the operating system, the
// program folder, and memory and screen figures refreshed every second. Its mail button hands
// the support address to the main window's mail service. Modeless; closing it (OK or Esc)
// stops the timer and emits closed(), on which the main window enables its menu command again.
#pragma once

#include "common/foundation/RunContext.h"
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace Ui
{
class HELPABOUT;
}

namespace edk
{

// The lines a program shows in the about box instead of examdesk's: title, version, the
// maker's notice lines and the support address (shown last as "E-Mail: " + address).
struct AboutText {
    QString title;
    QString version;
    QStringList lines;
    QString mail;
};

class HELPABOUT : public QDialog
{
    Q_OBJECT
  public:
    static inline const QString SUPPORT_MAIL = QStringLiteral("support@karno-software.de");

    HELPABOUT(edk::RunContext& context, QWidget* oOwner);

    // A program's own text (certdesk); an empty title keeps examdesk's text.
    HELPABOUT(edk::RunContext& context, QWidget* oOwner, const AboutText& text);
    ~HELPABOUT() override;

    void VIEWMEMORY();
    // The operating-system text from the system's release file, or "".
    static QString GETWINOSREG(const QString& osReleaseFile = QStringLiteral("/etc/os-release"));
    void PSHEMAIL();
    void PSHCANCEL();

    // The program text as built: lines separated by CR, beginning with a CR.
    QString programText() const { return programText_; }
    bool timerRunning() const { return timer_.isActive(); }

  signals:
    void closed();

  protected:
    void reject() override; // Esc

  private:
    void POSTINIT();

    edk::RunContext& context_;

    std::unique_ptr<Ui::HELPABOUT> ui_;
    QTimer timer_;
    QString programText_;
    AboutText about_;
};

} // namespace edk

// F1 in every window of a program, and the help commands. A window names its help topic on
// itself (setHelpTopic), a control may name its own; F1 opens the topic of the focused control,
// else the nearest topic of its parents up to its window, else the contents. In an open menu the
// highlighted item's topic counts.
//
// The program's main window owns one HelpKey for its life: it watches the key events of the
// whole application and keeps one help window, which it puts above the modal dialog in use so
// that the help can be read and clicked while the dialog waits.
#pragma once

#include "common/foundation/help/HelpBook.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace edk
{

class RunContext;
class HILFE_WND;

// The help topic a window or control names (empty: none of its own).
void setHelpTopic(QWidget* widget, const QString& topic);
QString helpTopic(const QWidget* widget);
// The topic F1 opens for `focused`: its own, else the nearest parent's; empty when none names one.
QString helpTopicFor(const QWidget* focused);

class HelpKey : public QObject
{
    Q_OBJECT
  public:
    // `helpFolder`: the folder of the help pages (the program folder's "Hilfe/").
    HelpKey(RunContext& context, QString helpFolder);
    ~HelpKey() override;
    HelpKey(const HelpKey&) = delete;
    HelpKey& operator=(const HelpKey&) = delete;

    // The help window at a topic, at the contents or at the index. False (and the user told why)
    // when the help pages are missing.
    bool showTopic(QWidget* from, const QString& topic);
    bool showContents(QWidget* from);
    bool showIndex(QWidget* from);

    // The help window once opened (nullptr before).
    HILFE_WND* window() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    HILFE_WND* open(QWidget* from);

    RunContext& context_;
    QString folder_;
    QPointer<HILFE_WND> window_;
};

} // namespace edk

// Helpers on controls and windows: switching a numbered run of like controls, the 100-point
// limit of point fields, keeping a window on the screen, size factors against a design size,
// the windows of a thread, the network user name and the warning about a file already open.
//
// Controls are found by their objectName, compared in upper case ("SLE1", "CHK12"); the
// prefixes "TXT" (label), "SLE" (line edit), "MLE" (multi-line edit), "CHK" (check box) and
// "RDB" (radio button) are known.
#pragma once

#include "common/foundation/RunContext.h"
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;
class QThread;

namespace edk
{

// For n = first..last: the first control of `controls` named prefix + n is enabled or disabled
// (`enable`), cleared (`clear`), and, for edit fields, made editable with PINSEL_EINGABE or
// read-only with PINSEL_WEISS (`editable`).
void CLEARCONTROL(edk::RunContext& context, QWidget* owner, const QList<QWidget*>& controls,
                  int first, int last, const QString& prefix, bool editable = false,
                  bool enable = false, bool clear = true);

// True when the points in `value` are above 100: the limit of one examiner's entry, checked by
// the capture when a field is left. The imports check a whole entry, letters included, with
// prueferwertZulaessig (common/grading/Erfassungsregeln.h).
bool mehrAls100Punkte(const QString& value);

// True (after the box "Fehler") when the points in `value` are above 100.
bool MAXCONTROL(edk::RunContext& context, const QString& value);

// The origin (x, y) of a window of the given size kept on the screen; {0, 0} (after a tone of
// 800 Hz) when x lies beyond a single-monitor screen.
QPoint FENSTERPOS(int x, int y, int width, int height);
// The same with explicit screen sizes (all monitors together, and the primary monitor).
QPoint FENSTERPOS(int x, int y, int width, int height, QSize virtualScreen, QSize primaryScreen);

// Width (height) of the window divided by the reference size; 1 when equal.
double HOLEWINDOWMULTIX(const QWidget* window, int referenceWidth);
double HOLEWINDOWMULTIY(const QWidget* window, int referenceHeight);

// The top-level windows living in `thread` (default: the thread of the windows).
QList<QWidget*> GETALLTHREADWINDOWS(const QThread* thread = nullptr);

// The user's network name; 32 blanks when it cannot be found or is longer than 31 characters.
QString GETUSER();

// True when a top-level window of the program shows `fileName` in its caption; each such
// window is announced with a tone and a box.
bool DATEI_OFFEN(edk::RunContext& context, QWidget* owner, const QString& fileName,
                 const QString& kind = QString());

} // namespace edk

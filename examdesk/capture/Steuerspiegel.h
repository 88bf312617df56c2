// Shows a Steuerzustand on real widgets: each change goes to the child widget of the same object
// name below `root` (labels and buttons take the text as caption, edit fields and combo boxes as
// their text, check boxes as caption; backgrounds from the run's brushes). Names without
// a widget go to `sonst`, so that a window can show its pseudo controls (caption, tab markers).
#pragma once

#include "examdesk/capture/Steuerzustand.h"

#include <QBrush>
#include <functional>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk
{

QBrush pinselFarbe(const RunContext& context, Pinsel p);
void setzeHintergrund(const RunContext& context, QWidget* w, Pinsel p);
// The look both capture windows give their head, by control name below `fenster`: the search
// fields, the examiner-set key and the examiner boxes as input fields; the status line, the
// examiner hint and "F1=Hilfe" in red text, "F1=Hilfe" bold.
void erfassungsKopfStil(const RunContext& context, QWidget* fenster);

class Steuerspiegel : public Steuerbeobachter
{
  public:
    Steuerspiegel(RunContext& context, QWidget* root) : context_(context), root_(root) {}
    // Receives text changes of names that have no widget.
    std::function<void(const QString& name, const QString& text)> sonst;

    void text(const QString& name, const QString& text) override;
    void aktiv(const QString& name, bool on) override;
    void sichtbar(const QString& name, bool on) override;
    void haken(const QString& name, bool on) override;
    void pinsel(const QString& name, Pinsel p) override;
    void liste(const QString& name, const QStringList& items) override;
    void fokus(const QString& name) override;

  private:
    QWidget* finde(const QString& name) const;
    RunContext& context_;
    QWidget* root_;
};

} // namespace edk

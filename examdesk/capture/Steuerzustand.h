// The state of a window's controls, held by the window-free models of the capture windows: text
// or caption, enabled, visible, ticked, background and item list of every control by its name
// ("SLE1", "TXT141", "CHK1", "CBEX2", ...). A model changes the state here; the window that shows
// the model listens (Steuerbeobachter) and applies each change to the widget of that name. Tests
// read the state without any widget.
//
// Controls never named keep the defaults: empty text, enabled, visible, not ticked.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace edk
{

// Background roles of the capture windows' controls.
enum class Pinsel { Keiner, Eingabe, Gesperrt, Weiss, Gruen, Tuerkis, Rot, Orange };

class Steuerbeobachter
{
  public:
    virtual ~Steuerbeobachter() = default;
    virtual void text(const QString& name, const QString& text) = 0;
    virtual void aktiv(const QString& name, bool on) = 0;
    virtual void sichtbar(const QString& name, bool on) = 0;
    virtual void haken(const QString& name, bool on) = 0;
    virtual void pinsel(const QString& name, Pinsel p) = 0;
    virtual void liste(const QString& name, const QStringList& items) = 0;
    virtual void fokus(const QString& name) = 0;
};

class Steuerzustand
{
  public:
    QString text(const QString& name) const;
    bool aktiv(const QString& name) const;
    bool sichtbar(const QString& name) const;
    bool haken(const QString& name) const;
    Pinsel pinsel(const QString& name) const;
    QStringList liste(const QString& name) const;
    QString fokus() const { return fokus_; }

    void setText(const QString& name, const QString& text);
    void setAktiv(const QString& name, bool on);
    void setSichtbar(const QString& name, bool on);
    void setHaken(const QString& name, bool on);
    void setPinsel(const QString& name, Pinsel p);
    void setListe(const QString& name, const QStringList& items);
    void setFokus(const QString& name);

    // What the user changed in the widget: recorded without telling the widget back.
    void vonAnsichtText(const QString& name, const QString& text) { texte_[name] = text; }
    void vonAnsichtHaken(const QString& name, bool on) { haken_[name] = on; }
    void vonAnsichtFokus(const QString& name) { fokus_ = name; }

    void setBeobachter(Steuerbeobachter* b) { beobachter_ = b; }
    // Tells `b` every state that was ever set, so that a view built later shows the model.
    void wiedergeben(Steuerbeobachter& b) const;

  private:
    std::map<QString, QString> texte_;
    std::map<QString, bool> aktiv_, sichtbar_, haken_;
    std::map<QString, Pinsel> pinsel_;
    std::map<QString, QStringList> listen_;
    QString fokus_;
    Steuerbeobachter* beobachter_ = nullptr;
};

} // namespace edk

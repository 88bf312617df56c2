/*
 * Keeps the control states in one map per property, keyed by control name. A setter stores the
 * value and then passes it to the observer if one is attached; a view built later catches up
 * through the replay. Values are not compared with the old ones, so setting the same value again
 * is passed on too.
 */
#include "examdesk/capture/Steuerzustand.h"

namespace edk
{

namespace
{
template <class M, class V> V wert(const M& m, const QString& name, V vorgabe)
{
    // find does not insert, so asking for an unknown name leaves no entry that a replay would pass
    // on.
    const auto it = m.find(name);
    return it == m.end() ? vorgabe : it->second;
}
} // namespace

QString Steuerzustand::text(const QString& name) const
{
    return wert(texte_, name, QString());
}
bool Steuerzustand::aktiv(const QString& name) const
{
    return wert(aktiv_, name, true);
}
bool Steuerzustand::sichtbar(const QString& name) const
{
    return wert(sichtbar_, name, true);
}
bool Steuerzustand::haken(const QString& name) const
{
    return wert(haken_, name, false);
}
Pinsel Steuerzustand::pinsel(const QString& name) const
{
    return wert(pinsel_, name, Pinsel::Keiner);
}
QStringList Steuerzustand::liste(const QString& name) const
{
    return wert(listen_, name, QStringList());
}

void Steuerzustand::setText(const QString& name, const QString& text)
{
    // Stored before the observer is told, so that reading the state back during the call gives the
    // new value; the other setters keep this order.
    texte_[name] = text;
    if (beobachter_)
        beobachter_->text(name, text);
}
void Steuerzustand::setAktiv(const QString& name, bool on)
{
    aktiv_[name] = on;
    if (beobachter_)
        beobachter_->aktiv(name, on);
}
void Steuerzustand::setSichtbar(const QString& name, bool on)
{
    sichtbar_[name] = on;
    if (beobachter_)
        beobachter_->sichtbar(name, on);
}
void Steuerzustand::setHaken(const QString& name, bool on)
{
    haken_[name] = on;
    if (beobachter_)
        beobachter_->haken(name, on);
}
void Steuerzustand::setPinsel(const QString& name, Pinsel p)
{
    pinsel_[name] = p;
    if (beobachter_)
        beobachter_->pinsel(name, p);
}
void Steuerzustand::setListe(const QString& name, const QStringList& items)
{
    listen_[name] = items;
    if (beobachter_)
        beobachter_->liste(name, items);
}
void Steuerzustand::setFokus(const QString& name)
{
    fokus_ = name;
    if (beobachter_)
        beobachter_->fokus(name);
}

void Steuerzustand::wiedergeben(Steuerbeobachter& b) const
{
    // Lists go before texts, so a box gets its text after its items. Names never set are skipped
    // and their widgets keep what the form gave them; the focus is not replayed.
    for (const auto& [name, v] : listen_)
        b.liste(name, v);
    for (const auto& [name, v] : texte_)
        b.text(name, v);
    for (const auto& [name, v] : aktiv_)
        b.aktiv(name, v);
    for (const auto& [name, v] : sichtbar_)
        b.sichtbar(name, v);
    for (const auto& [name, v] : haken_)
        b.haken(name, v);
    for (const auto& [name, v] : pinsel_)
        b.pinsel(name, v);
}

} // namespace edk

/*
 * Writes fields into one record and can take all of them back. Each write first notes the field's
 * old value; the first failure turns the later writes into no-ops, and abschliessen() then either
 * flushes or restores. A caller can therefore issue its writes without testing each one, but must
 * finish with abschliessen() and look at its result.
 */
#include "examdesk/capture_gp1/Satzschreiber.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

void Satzschreiber::text(const QString& field, const QString& value)
{
    if (!ok_)
        return;
    // Noted before the write, so that a field whose own write fails is restored too.
    alt_.push_back({field, false, db_.str(field), false});
    ok_ = db_.putStr(field, value);
}

void Satzschreiber::logisch(const QString& field, bool value)
{
    if (!ok_)
        return;
    alt_.push_back({field, true, QString(), db_.log(field)});
    ok_ = db_.putLog(field, value);
}

bool Satzschreiber::abschliessen()
{
    if (ok_ && db_.flush())
        return true;
    ok_ = false;
    // Back to the stored values, newest first: a later flush (the close) then writes the record
    // as it was, or nothing.
    for (auto it = alt_.rbegin(); it != alt_.rend(); ++it) {
        if (it->logisch)
            (void)db_.putLog(it->feld, it->wert);
        else
            (void)db_.putStr(it->feld, it->text);
    }
    return false;
}

void nichtGespeichertMelden(QWidget* owner, const QString& was, const QString& ursache)
{
    QString text = was + QStringLiteral(" konnten NICHT gespeichert werden !");
    // The cause is optional; a blank one adds no empty line to the box.
    if (!ursache.trimmed().isEmpty())
        text += kCrLf + ursache.trimmed();
    text += kCrLf + QStringLiteral("Die Eingaben bleiben erhalten. Bitte speichern Sie erneut.");
    ui::error(owner, QStringLiteral("Fehler beim Speichern"), text);
}

} // namespace edk::gp1

#include "common/foundation/dialogs/Systempruefung.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "platform/system/instance.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/ui.h"

#include <QSysInfo>
#include <QWidget>
#include <memory>

namespace edk
{

namespace
{

using edk::kCrLf;

std::unique_ptr<sys::MainWindowRegistration>& ownRegistration()
{
    static std::unique_ptr<sys::MainWindowRegistration> r;
    return r;
}

// The caller's caption text up to two characters before its last "*".
QString programName(const QString& captionText)
{
    const qsizetype star = captionText.lastIndexOf(QLatin1Char('*'));
    return star < 0 ? QString() : captionText.left(std::max<qsizetype>(0, star - 1));
}

} // namespace

int RESSOURCENINFO(edk::RunContext& context, QWidget* oOwner, int threshold)
{
    const int percent = context.mainWindow().freeResourcesPercent();
    if (context.RESSOURCEN_HINWEIS && percent < threshold) {
        const bool keep = context.ui().askYesNo(
            oOwner, QStringLiteral("Hinweis"),
            QStringLiteral(
                "Die Systemresourcen Ihres Windows-Betriebssystems sind niedriger als ") +
                QString::number(threshold) + QStringLiteral("%, aktuell ") +
                QString::number(percent) + QStringLiteral("%") + kCrLf +
                QStringLiteral("Die Überprüfung auf bereits geöffnete Programme oder Dateien kann "
                               "möglicherweise nicht korrekt ausgeführt werden.") +
                kCrLf + QStringLiteral("Das kann zu einem Abbruch dieses Programmes führen.") +
                kCrLf + kCrLf +
                QStringLiteral("Soll diese Information während dieser Programm-Session weiter "
                               "angezeigt werden ?"),
            ui::Reply::Yes);
        if (!keep)
            context.RESSOURCEN_HINWEIS = false;
    }
    return percent;
}

bool PRUEFTASK(edk::RunContext& context, QWidget* oOwner, const QString& captionText,
               int resourceThreshold)
{
    RESSOURCENINFO(context, oOwner, resourceThreshold);
    // Each program of the family looks for its own caption and the other program's.
    QStringList texts{captionText};
    const QString& other = captionText == CERTDESK_SUCHTEXT ? EXAMDESK_SUCHTEXT : CERTDESK_SUCHTEXT;
    if (captionText != other)
        texts << other;

    // This program's own registration (a repeated check) is not another instance.
    std::vector<qint64> own;
    if (ownRegistration())
        own.push_back(ownRegistration()->handle());
    sys::MainWindowRegistration::Claim claim;
    if (ownRegistration())
        claim.windows = sys::topLevelWindows(); // already registered: only look
    else
        claim = sys::MainWindowRegistration::claim(texts, captionText, own);
    if (claim.registered)
        ownRegistration() = std::move(claim.registered);
    if (claim.windows.empty())
        return false;

    bool found = false;
    for (const QString& text : texts) {
        for (const sys::TopWindow& w : claim.windows) {
            const QString caption = w.caption.left(1023).trimmed();
            if (w.handle == 0 || std::find(own.begin(), own.end(), w.handle) != own.end() ||
                !sys::captionMatches(caption, {text}))
                continue;
            sys::tone(1000, 111);
            context.ui().information(
                oOwner, QStringLiteral("Hinweis"),
                QStringLiteral("Das Programm: ") + kCrLf + caption + kCrLf +
                    QStringLiteral("aus der Torvex-Programm-Familie ist bereits in "
                                   "einer Instanz geöffnet!") +
                    kCrLf + QStringLiteral("Das aktuell gestartete Programm >") +
                    programName(captionText) + QStringLiteral("< kann nicht ausgeführt werden.") +
                    kCrLf + kCrLf +
                    QStringLiteral("Bitte schließen Sie erst die andere Anwendung."));
            found = true;
        }
    }
    return found;
}

std::vector<FensterEintrag> GETALLTOPWINDOWSCAPTIONS()
{
    std::vector<FensterEintrag> out;
    for (const sys::TopWindow& w : sys::topLevelWindows())
        // At most 1023 characters are read, then trimmed.
        out.push_back({w.handle, w.caption.left(1023).trimmed()});
    return out;
}

bool ADDWINDOWTOARRAY(qint64 handle, std::vector<qint64>& list)
{
    if (handle == 0)
        return false;
    list.push_back(handle);
    return true;
}

std::vector<qint64> GETALLTOPLEVELWINDOWS()
{
    std::vector<qint64> out;
    for (const sys::TopWindow& w : sys::topLevelWindows())
        if (!ADDWINDOWTOARRAY(w.handle, out))
            break;
    return out;
}

QString GETWINDOWCAPTION(qint64 handle)
{
    for (const sys::TopWindow& w : sys::topLevelWindows())
        if (w.handle == handle)
            return w.caption.left(1023).trimmed();
    return {};
}

void SETHAUPTFENSTERTITEL(const QString& caption)
{
    if (ownRegistration())
        ownRegistration()->setCaption(caption);
}

void HAUPTFENSTERABMELDEN()
{
    ownRegistration().reset();
}

bool HAUPTFENSTERANMELDEN(const QString& caption)
{
    if (!ownRegistration())
        ownRegistration() = sys::MainWindowRegistration::add(caption);
    return ownRegistration() != nullptr;
}

QString OSVERSION(edk::RunContext& context, bool lShow)
{
    QString description = QSysInfo::prettyProductName();
    if (!QSysInfo::kernelVersion().isEmpty())
        description += QStringLiteral(" (Kernel ") + QSysInfo::kernelVersion() + QLatin1Char(')');
    return OSVERSION(context, lShow, description);
}

QString OSVERSION(edk::RunContext& context, bool lShow, const QString& descriptionIn)
{
    QString result = descriptionIn.trimmed();
    if (result.contains(QLatin1String("unknown"), Qt::CaseInsensitive)) {
        QString name;
        if (result.contains(QLatin1String("6.0")))
            name = QStringLiteral("VISTA oder Server 2008");
        else if (result.contains(QLatin1String("6.1")))
            name = QStringLiteral("Windows 7");
        else if (result.contains(QLatin1String("6.2")))
            name = QStringLiteral("Windows 8 oder Server 2012");
        else
            name = QStringLiteral("unbekannter Name des Betriebssystems");
        const qsizetype paren = result.indexOf(QLatin1Char('('));
        if (paren >= 0)
            result = name + QLatin1Char(' ') + result.mid(std::max<qsizetype>(0, paren - 1));
    }
    if (lShow)
        context.ui().information(nullptr, QString(), result);
    return result;
}

} // namespace edk

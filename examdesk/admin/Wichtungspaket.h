// The weighting package of one examination period: a zip archive "<period>.exa" in the folder of
// the update server. It is fetched over HTTPS together with the server's version file, accepted
// only when its SHA-256 equals the version file's value "<period>_SHA256" in section "VERSION",
// unpacked by the program itself into a staging folder inside the installation's data path
// (entries with absolute paths, "..", links, duplicate names, or sizes beyond the limits below are
// refused) and then moved into place. A failure leaves nothing unpacked and nothing of the
// package behind.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::admin
{

struct ServerAdresse {
    QString host;
    QString pfad; // begins and ends with "/"; empty without a "/" after the host
};
// Splits the server address: every "http://" and "https://" removed, the host up to the first
// "/", the rest the path with a closing "/".
ServerAdresse serverAdresse(const QString& url);

// Limits of an unpacked package. A real package holds a few weighting files and tables of some
// kilobytes each; the figures lie far above that and only stop a package that would fill the
// disk. The sizes the archive declares are checked first and the bytes actually unpacked again
// while they are written, since a declared size can lie.
struct PaketGrenzen {
    qint64 eintrag = qint64(64) << 20; // bytes of one unpacked entry: 64 MiB
    qint64 gesamt = qint64(256) << 20; // bytes of all unpacked entries: 256 MiB
    qint64 anzahl = 10000;             // entries, folders included
};

// Unpacks the zip archive `archiv` into `ziel` (created). False with the German reason in
// `grund` when an entry is refused (unsafe name or link, a name that occurs twice, any limit of
// `grenzen` exceeded) or cannot be written.
bool paketEntpacken(const QString& archiv, const QString& ziel, QString* grund,
                    const PaketGrenzen& grenzen = {});

// The whole run for `periode` ("2024WI"): version file, package, checksum, unpack, move in.
// Reports every failure in a box "Fehler". True when the files are in place.
bool WICHTUNGSPAKET(RunContext& context, QWidget* owner, const QString& url,
                    const QString& versionsDatei, const QString& periode,
                    const QString& installPath);

} // namespace edk::admin

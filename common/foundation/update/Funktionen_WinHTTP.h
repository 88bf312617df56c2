// The update check: asks the maker's update server (setting URLKarno) over HTTPS whether a newer
// program setup or update exists, offers it, downloads the installer into a private folder of
// the run inside the temp path, checks
// it against the SHA-256 checksum of the server's version file, and has the main window start it
// so that the program can end and be replaced.
//
// Version file (INI format, section "VERSION"): SETUP and UPDATE (dates yyyymmdd or yy/mm/dd),
// MINDEST_VERSION (oldest program date the update accepts; default 20230404), and SETUP_SHA256 /
// UPDATE_SHA256, the hex SHA-256 of the two installers. An installer whose checksum is missing
// or differs is deleted and never started.
#pragma once

#include "common/foundation/RunContext.h"
#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace http
{
class WINHTTP;
}

namespace edk
{

// One whole check. `report` shows a closing box when nothing was started. True: an installer
// was started (the main window then ends without its closing questions) and the caller must end the
// program.
//
// Every file of a check goes into a folder made new for the run inside the temp path (mode
// 0700, a unique name), so that no other user can place or swap a file between the download,
// the checksum and the start. The folder is removed again unless an installer was started
// from it. The version file may hold at most kVersionFileMaxBytes, an installer at most
// http::WINHTTP::kDefaultMaxBytes.
bool INTERNETUPDATE(edk::RunContext& context, QWidget* owner, bool report = false);

// The file in the program folder that holds the public key (Ed25519, base64) installers are
// signed with. The key ships with the program: the server that delivers an installer cannot
// vouch for it.
inline constexpr const char* kUpdateSchluesselDatei = "Update.pub";

// True when `signatur` (base64 of a detached Ed25519ph signature, as the file beside an
// installer on the server holds it) is a signature of the file at `pfad` by the key `schluessel`
// (base64 of the 32-byte public key). False for a malformed key or signature and an unreadable
// file.
bool installerSigniert(const QString& pfad, const QByteArray& signatur,
                       const QByteArray& schluessel);

// Fetches "/"-path `path` from `host` over HTTPS into folder + fileName (the two reserved
// arguments are not read). True when the answer passed PAGETEST and RESPONSETEST, was read
// completely, and was handed to the file writer. A wait box with a cancel stands while the
// transfer runs; a cancel ends it at once, stores nothing and shows no box (false).
bool DOWNLOAD_DATEI(edk::RunContext& context, QWidget* owner, const QString& host,
                    const QString& path, const QString& reserved1, const QString& reserved2,
                    const QString& folder, const QString& fileName);
// The same with a cap on the body: a larger answer is reported and not stored. The file is
// created new (an existing one is removed first, a link is never followed) and readable by the
// user only.
bool DOWNLOAD_DATEI(edk::RunContext& context, QWidget* owner, const QString& host,
                    const QString& path, const QString& reserved1, const QString& reserved2,
                    const QString& folder, const QString& fileName, qint64 maxBytes);
constexpr qint64 kVersionFileMaxBytes = 64 * 1024;

// True when the body is neither empty nor an HTML error page (401, 404, 500).
bool PAGETEST(edk::RunContext& context, QWidget* owner, const QByteArray& body,
              const QString& fileName);
// True when the status line says "200 OK" and the body has the announced Content-Length.
bool RESPONSETEST(edk::RunContext& context, QWidget* owner, const QByteArray& header,
                  const QByteArray& body, const QString& fileName);

} // namespace edk

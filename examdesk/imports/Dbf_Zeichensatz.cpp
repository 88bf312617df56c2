/*
 * Finds the code page of a DBF file's texts and corrects texts that the engine has already
 * decoded. The header mark goes into a DbfZeichensatz, and that state steers the rest: where the
 * marked code page differs from the engine's, a text is taken back to bytes and decoded anew,
 * while the texts of an unmarked file are weighed. Order matters for the weighing: dbfTextBefund
 * answers empty until dbfTextWiegen has been given a text of the file.
 */
#include "examdesk/imports/Dbf_Zeichensatz.h"

#include <QFile>
#include <iconv.h>
#include <utility>

namespace edk::imports
{

namespace
{

// The code page of each header mark (the xBase language driver ids).
int codepageVonKennung(uint8_t k)
{
    static const std::pair<uint8_t, int> tabelle[] = {
        {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
        {0x0A, 850},  {0x0B, 437},  {0x0D, 437},  {0x0E, 850},   {0x0F, 437},  {0x10, 850},
        {0x11, 437},  {0x12, 850},  {0x13, 932},  {0x14, 850},   {0x15, 437},  {0x16, 850},
        {0x17, 865},  {0x18, 437},  {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
        {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},
        {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
        {0x50, 874},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},
        {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},
        {0x79, 949},  {0x7A, 936},  {0x7B, 932},  {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256},
        {0x86, 737},  {0x87, 852},  {0x88, 857},  {0xC8, 1250},  {0xC9, 1251}, {0xCA, 1254},
        {0xCB, 1253}, {0xCC, 1257}};
    for (const auto& [kennung, cp] : tabelle)
        if (kennung == k)
            return cp;
    // 0 stands for an unknown mark; dbfZeichensatz turns it into `bekannt` = false, and the texts
    // then stay as the engine read them.
    return 0;
}

// The bytes iconv turns into UTF-8 by code page `cp`; a byte it cannot read gives U+FFFD.
QString perIconv(const QByteArray& roh, int cp)
{
    // iconv wants names: 852 becomes "CP852", while 10000 has to be spelled out.
    const QByteArray name = cp == 10000 ? QByteArray("MACINTOSH") : "CP" + QByteArray::number(cp);
    iconv_t cd = iconv_open("UTF-8", name.constData());
    // Without a converter every byte comes out as U+FFFD, so the text keeps its length and is
    // visibly unread.
    if (cd == iconv_t(-1))
        return QString(roh.size(), QChar(QChar::ReplacementCharacter));
    QString out;
    // A UTF-8 character takes at most four bytes, so 10 bytes of input get 56 of room. The room
    // matters, because the loop treats any failure as an unreadable byte, a full buffer included.
    QByteArray puffer(roh.size() * 4 + 16, '\0');
    char* ein = const_cast<char*>(roh.constData());
    size_t einRest = size_t(roh.size());
    while (einRest > 0) {
        char* aus = puffer.data();
        size_t ausRest = size_t(puffer.size());
        const size_t r = iconv(cd, &ein, &einRest, &aus, &ausRest);
        out += QString::fromUtf8(puffer.constData(), aus - puffer.data());
        if (r == size_t(-1) && einRest > 0) {
            out += QChar(QChar::ReplacementCharacter); // a byte the code page does not define
            // Stepping over the byte by hand keeps the loop moving; iconv would otherwise stop at
            // the same place again and again.
            ++ein;
            --einRest;
            // Resets the converter's state, so that the bytes after the bad one are read afresh.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

DbfZeichensatz dbfZeichensatz(const QString& datei, sys::CodePage engine)
{
    DbfZeichensatz z;
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return z;
    const QByteArray kopf = f.read(32);
    // The mark is byte 29, so 30 bytes are the least that will do. A shorter file, like one that
    // cannot be opened, returns the defaults and passes for unmarked.
    if (kopf.size() < 30)
        return z;
    z.kennung = uint8_t(kopf[29]);
    if (z.kennung == 0)
        return z; // unmarked: as the engine reads it
    z.codepage = codepageVonKennung(z.kennung);
    z.bekannt = z.codepage != 0;
    // With an engine on 1252, mark 0x03 (1252) needs nothing, while mark 0xC9 (1251) has the texts
    // decoded anew.
    z.umkodieren = z.bekannt && z.codepage != int(engine);
    return z;
}

QString dbfText(const QString& gelesen, sys::CodePage engine, const DbfZeichensatz& z)
{
    if (!z.umkodieren)
        return gelesen;
    QByteArray roh;
    roh.reserve(gelesen.size());
    bool nurAscii = true;
    for (const QChar c : gelesen) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            roh += char(u);
            continue;
        }
        nurAscii = false;
        const unsigned char b = sys::fromUnicode(u, engine);
        // A 0 means no byte was found; '?' keeps a NUL out of the text.
        roh += b ? char(b) : '?';
    }
    if (nurAscii)
        return gelesen;
    switch (z.codepage) {
    case 437:
    case 850:
    case 1252: {
        const std::string utf8 = sys::toUtf8(std::string_view(roh.constData(), size_t(roh.size())),
                                             sys::CodePage(z.codepage));
        return QString::fromStdString(utf8);
    }
    default:
        return perIconv(roh, z.codepage);
    }
}

namespace
{
bool wiegbar(const DbfZeichensatz& z, sys::CodePage engine)
{
    return z.kennung == 0 && engine != sys::CodePage::Oem437;
}
} // namespace

void dbfTextWiegen(DbfZeichensatz& z, const QString& gelesen, sys::CodePage engine)
{
    if (!wiegbar(z, engine))
        return;
    // The first text starts a fresh weighing for `engine`; later ones add to the same `wahl`.
    if (!z.gewogen) {
        z.wahl = Zeichensatzwahl(engine);
        z.gewogen = true;
    }
    z.wahl.gelesen(gelesen);
}

QString dbfTextBefund(const DbfZeichensatz& z, const QString& gelesen, sys::CodePage engine)
{
    if (!z.gewogen || !wiegbar(z, engine) || z.wahl.eigene() != engine)
        return {};
    return z.wahl.befundGelesen(gelesen);
}

} // namespace edk::imports
